// Box-filtered mip levels for sprites.
#include "render/mipmaps.h"

#include <algorithm>

namespace render {

// Makes smaller copies of an RGBA picture by averaging, each level read from the one before it,
// and widens a one-byte picture into white RGBA that carries such levels. Both functions compare
// the byte count with the size first and return an empty result when it falls short, so their
// loops index without further checks.
std::vector<MipLevel> mip_chain(const std::uint8_t* rgba, std::size_t bytes, int width, int height) {
    std::vector<MipLevel> out;
    if (!rgba || width <= 0 || height <= 0 ||
        bytes < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return out;
    const std::uint8_t* src = rgba;
    int w = width, h = height;
    while (w > 1 || h > 1) {
        MipLevel l;
        l.width = std::max(1, w / 2);
        l.height = std::max(1, h / 2);
        l.rgba.resize(static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height) * 4);
        for (int y = 0; y < l.height; ++y)
            for (int x = 0; x < l.width; ++x) {
                // A side already down to 1 clamps both samples to texel 0, which then counts twice
                // and leaves the divisor at 4.
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                auto at = [&](int sx, int sy, int c) {
                    return static_cast<unsigned>(src[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) +
                                                      static_cast<std::size_t>(sx)) * 4 + static_cast<std::size_t>(c)]);
                };
                for (int c = 0; c < 4; ++c) {
                    const unsigned sum = at(x0, y0, c) + at(x1, y0, c) + at(x0, y1, c) + at(x1, y1, c);
                    // Adding 2 rounds to nearest: a sum of 6 gives 2, not 1. The largest sum,
                    // 1020, gives 255 and fits the byte.
                    l.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(l.width) + static_cast<std::size_t>(x)) * 4 +
                           static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum + 2) / 4);
                }
            }
        out.push_back(std::move(l));
        // The next level reads this one. src is set again after each push_back, so it does not
        // depend on where the older levels lie.
        src = out.back().rgba.data();
        w = out.back().width;
        h = out.back().height;
    }
    return out;
}

RgbaLevels white_with_alpha(const std::vector<std::uint8_t>& alpha, int width, int height) {
    RgbaLevels out;
    if (width <= 0 || height <= 0 || alpha.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return out;
    out.width = width;
    out.height = height;
    out.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
    for (std::size_t i = 0; i < out.rgba.size() / 4; ++i) out.rgba[i * 4 + 3] = alpha[i];
    if (is_pot(width) && is_pot(height)) out.levels = mip_chain(out.rgba.data(), out.rgba.size(), width, height);
    return out;
}

} // namespace render
