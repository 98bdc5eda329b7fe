// Frame time: scaled and unscaled deltas and clocks, the time scale, the frame counter.
#pragma once

#include <cstdint>

namespace engine {

struct Time {
    static constexpr double kMaxDelta = 0.1;

    float time_scale = 1.0f;
    float delta = 0.0f;          // scaled
    float unscaled_delta = 0.0f; // capped at kMaxDelta
    double time = 0.0;           // scaled clock
    double unscaled_time = 0.0;
    std::uint64_t frame = 0;

    void advance(double raw_delta) {
        double d = raw_delta < 0.0 ? 0.0 : (raw_delta > kMaxDelta ? kMaxDelta : raw_delta);
        unscaled_delta = static_cast<float>(d);
        delta = static_cast<float>(d * time_scale);
        unscaled_time += d;
        time += d * time_scale;
        ++frame;
    }
};

// Clock comparisons tolerate rounding so that six frames of 1/60 s make 0.1 s.
constexpr double kTimeEpsilon = 1e-7;

} // namespace engine
