// PCG32 behind the shared random draw, with unbiased bounded integers.
#include "engine/random.h"

#include <random>

namespace engine {

Random::Random() {
    std::random_device rd;
    seed((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
}

void Random::seed(std::uint64_t value) {
    state_ = 0;
    // The increment must be odd, or the state would not run through all 2^64 values before
    // repeating.
    inc_ = (value << 1u) | 1u;
    next_u32();
    state_ += 0x853c49e6748fea9bull ^ value;
    next_u32();
}

std::uint32_t Random::next_u32() {
    std::uint64_t old = state_;
    state_ = old * 6364136223846793005ull + inc_;
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    // The mask makes the left shift 0 when rot is 0; a shift by 32 would be undefined.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    // Widened first because max - min can overflow an int; the largest span, 2^32 - 1, still fits.
    auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
    // Lemire's method with rejection: no modulo bias.
    std::uint64_t m = static_cast<std::uint64_t>(next_u32()) * span;
    auto low = static_cast<std::uint32_t>(m);
    if (low < span) {
        // This is 2^32 mod span, the count of low values to reject: 4 for a span of 6. It is below
        // span, so a low of span or more needs no division.
        std::uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = static_cast<std::uint64_t>(next_u32()) * span;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<int>(min + static_cast<std::int64_t>(m >> 32));
}

float Random::range(float min, float max) {
    // 24 bits fit a float exactly, so u stays below 1.
    float u = static_cast<float>(next_u32() >> 8) / static_cast<float>(1u << 24);
    return min + (max - min) * u;
}

} // namespace engine
