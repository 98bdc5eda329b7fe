// Brackets the single-header libraries whose implementations do not build clean under our warnings.
#pragma once

#if defined(__GNUC__)
#define SNACK_THIRD_PARTY_BEGIN                                                                              \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wshadow\"")                            \
        _Pragma("GCC diagnostic ignored \"-Wunused-function\"")                                              \
            _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"")                               \
                _Pragma("GCC diagnostic ignored \"-Wsign-compare\"") _Pragma("GCC diagnostic ignored \"-Wpedantic\"")
// Restores the state BEGIN pushed, so the two must be paired, or later code loses those warnings.
#define SNACK_THIRD_PARTY_END _Pragma("GCC diagnostic pop")
#else
#define SNACK_THIRD_PARTY_BEGIN
#define SNACK_THIRD_PARTY_END
#endif
