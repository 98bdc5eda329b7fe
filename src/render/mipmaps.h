// The smaller levels of an RGBA picture, made on the CPU so no GL driver has to build a blit program for them.
#pragma once

#include <cstdint>
#include <vector>

namespace render {

// Whether a side has a mip chain: a power of two.
inline bool is_pot(int v) { return v > 0 && (v & (v - 1)) == 0; }

struct MipLevel {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// Levels 1 .. 1x1 of a `width` x `height` RGBA picture (level 0 is the picture itself), each texel the
// rounded mean of the 2x2 texels above it (a side of 1 stays 1 and averages 2 texels). Empty when the
// picture has no texels or `rgba` is shorter than width x height x 4.
std::vector<MipLevel> mip_chain(const std::uint8_t* rgba, std::size_t bytes, int width, int height);

// A picture of one byte a texel (a font's distance field) as white RGBA with that byte for alpha, and its
// levels when both sides are powers of two: the texture the UI draws text from, made off the GL thread.
struct RgbaLevels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::vector<MipLevel> levels; // 1 .. 1x1
};
RgbaLevels white_with_alpha(const std::vector<std::uint8_t>& alpha, int width, int height);

} // namespace render
