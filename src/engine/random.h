// The shared random draw: a small PCG generator, the same sequence on every platform.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    Random();                       // seeded from the system
    explicit Random(std::uint64_t seed) { this->seed(seed); } // no system entropy asked for: cheap
    void seed(std::uint64_t value);
    // Uniform integer in [min, max); equal bounds (or max below min) give min.
    int range(int min, int max);
    // Uniform float in [min, max].
    float range(float min, float max);
    std::uint32_t next_u32();

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 1442695040888963407ull;
};

} // namespace engine
