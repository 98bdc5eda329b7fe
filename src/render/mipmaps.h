// The smaller levels of a picture (RGBA, or one byte a texel), made on the CPU so no GL driver has to build a blit
// program for them.
#pragma once

#include <cstdint>
#include <vector>

namespace render {

// Whether a side has a mip chain: a power of two.
inline bool is_pot(int v) { return v > 0 && (v & (v - 1)) == 0; }

struct MipLevel {
    int width = 0, height = 0;
    std::vector<std::uint8_t> texels; // `channels` bytes a texel, as the picture it was made from
};

// Levels 1 .. 1x1 of a `width` x `height` picture of `channels` bytes a texel (level 0 is the picture itself), each
// byte the rounded mean of the 2x2 texels' above it (a side of 1 stays 1 and averages 2 texels). Empty when the
// picture has no texels or `texels` is shorter than width x height x channels.
std::vector<MipLevel> mip_chain(const std::uint8_t* texels, std::size_t bytes, int width, int height, int channels = 4);

// The levels of a font's distance field (one byte a texel) when both its sides are powers of two, else none: what the
// UI draws text from besides the field itself, made off the GL thread.
std::vector<MipLevel> field_levels(const std::vector<std::uint8_t>& field, int width, int height);

} // namespace render
