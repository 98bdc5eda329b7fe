// The worker mode new services take.
#include "sdk/workers.h"

#include <atomic>

namespace sdk {

namespace {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr Workers kPlatformDefault = Workers::Inline;
#else
constexpr Workers kPlatformDefault = Workers::Threads;
#endif
std::atomic<Workers> g_workers{kPlatformDefault};
} // namespace

Workers default_workers() { return g_workers.load(); }
void set_default_workers(Workers workers) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    workers = Workers::Inline; // there is no thread to start
#endif
    g_workers.store(workers);
}

} // namespace sdk
