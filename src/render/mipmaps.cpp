// Box-filtered mip levels for sprites and the font's field.
#include "render/mipmaps.h"

#include <algorithm>

namespace render {

// Each pass halves the level made just before it, not the original, so rounding carries down the
// chain: 8x2 gives 4x1, 2x1, 1x1. A 1x1 picture gives no levels.
std::vector<MipLevel> mip_chain(const std::uint8_t* texels, std::size_t bytes, int width, int height, int channels) {
    std::vector<MipLevel> out;
    if (!texels || width <= 0 || height <= 0 || channels <= 0 ||
        bytes < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels))
        return out;
    const auto n = static_cast<std::size_t>(channels);
    const std::uint8_t* src = texels;
    int w = width, h = height;
    while (w > 1 || h > 1) {
        MipLevel l;
        // An odd side rounds down: 5 becomes 2, and the fifth column is never sampled.
        l.width = std::max(1, w / 2);
        l.height = std::max(1, h / 2);
        l.texels.resize(static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height) * n);
        for (int y = 0; y < l.height; ++y)
            for (int x = 0; x < l.width; ++x) {
                // The clamp bites only on a side of 1, where both samples are texel 0, counted
                // twice.
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                auto at = [&](int sx, int sy, std::size_t c) {
                    return static_cast<unsigned>(src[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) +
                                                      static_cast<std::size_t>(sx)) * n + c]);
                };
                for (std::size_t c = 0; c < n; ++c) {
                    // Summed as unsigned, since four bytes can reach 1020.
                    const unsigned sum = at(x0, y0, c) + at(x1, y0, c) + at(x0, y1, c) + at(x1, y1, c);
                    // Adding 2 rounds to nearest, halves up: a sum of 42 gives 11, not 10.
                    l.texels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(l.width) + static_cast<std::size_t>(x)) * n +
                             c] = static_cast<std::uint8_t>((sum + 2) / 4);
                }
            }
        out.push_back(std::move(l));
        // Growing `out` moves the levels but keeps their texel buffers, so this pointer outlives
        // later push_backs.
        src = out.back().texels.data();
        w = out.back().width;
        h = out.back().height;
    }
    return out;
}

std::vector<MipLevel> field_levels(const std::vector<std::uint8_t>& field, int width, int height) {
    // mip_chain itself takes any positive sides, so the power-of-two rule is kept here.
    if (!is_pot(width) || !is_pot(height)) return {};
    return mip_chain(field.data(), field.size(), width, height, 1);
}

} // namespace render
