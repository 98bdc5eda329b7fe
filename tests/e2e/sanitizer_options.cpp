// Leak checking is left to the headless runner: Mesa and the X libraries load and unload modules whose
// few lasting allocations LeakSanitizer cannot attribute. Every other sanitizer check stays on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
