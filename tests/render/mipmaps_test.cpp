// Sprite mip levels made on the CPU: sizes down to 1x1, each texel the rounded mean of the four above it.
#include <gtest/gtest.h>

#include "render/mipmaps.h"

namespace {
using render::mip_chain;

std::vector<std::uint8_t> picture(int w, int h, std::uint8_t (*texel)(int x, int y, int c)) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) px[static_cast<std::size_t>((y * w + x) * 4 + c)] = texel(x, y, c);
    return px;
}

TEST(MipChain, HalvesEachSideDownToOneTexel) {
    struct Case {
        int w, h;
        std::vector<std::pair<int, int>> sizes;
    };
    for (const Case& c : {Case{8, 2, {{4, 1}, {2, 1}, {1, 1}}}, Case{1, 4, {{1, 2}, {1, 1}}}, Case{128, 128, {}},
                          Case{1, 1, {}}}) {
        auto px = picture(c.w, c.h, [](int, int, int) -> std::uint8_t { return 7; });
        auto levels = mip_chain(px.data(), px.size(), c.w, c.h);
        if (c.w == 128) {
            ASSERT_EQ(levels.size(), 7u);
            EXPECT_EQ(levels.back().width, 1);
            continue;
        }
        ASSERT_EQ(levels.size(), c.sizes.size()) << c.w << "x" << c.h;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            EXPECT_EQ(levels[i].width, c.sizes[i].first);
            EXPECT_EQ(levels[i].height, c.sizes[i].second);
            ASSERT_EQ(levels[i].texels.size(), static_cast<std::size_t>(levels[i].width * levels[i].height * 4));
            for (std::uint8_t v : levels[i].texels) EXPECT_EQ(v, 7); // a flat picture stays flat
        }
    }
}

TEST(MipChain, AveragesEachBlockPerChannel) {
    // 2x2 blocks of a 4x2 picture: left block 0, 255, 255, 255 in red; right block one bright texel in alpha.
    auto px = picture(4, 2, [](int x, int y, int c) -> std::uint8_t {
        if (c == 0 && x < 2) return x == 0 && y == 0 ? 0 : 255;
        if (c == 3 && x >= 2) return x == 3 && y == 1 ? 200 : 0;
        return 10;
    });
    auto levels = mip_chain(px.data(), px.size(), 4, 2);
    ASSERT_EQ(levels.size(), 2u);
    const auto& l1 = levels[0].texels;
    EXPECT_EQ(l1[0], 191); // (0 + 3 * 255 + 2) / 4
    EXPECT_EQ(l1[1], 10);
    EXPECT_EQ(l1[4 + 3], 50); // one 200 among four
    EXPECT_EQ(l1[4 + 0], 10);
    // The last level averages the level above, not the picture.
    EXPECT_EQ(levels[1].texels[0], (191 + 10 + 1) / 2);
}

TEST(MipChain, RefusesPicturesItCannotRead) {
    std::vector<std::uint8_t> px(4 * 4 * 4 - 1, 0);
    EXPECT_TRUE(mip_chain(px.data(), px.size(), 4, 4).empty()); // one byte short
    EXPECT_TRUE(mip_chain(nullptr, 0, 4, 4).empty());
    EXPECT_TRUE(mip_chain(px.data(), px.size(), 0, 4).empty());
    EXPECT_TRUE(mip_chain(px.data(), px.size(), -2, 2).empty());
}

} // namespace

// The font's distance field, one byte a texel, gets levels of one byte a texel, only for sides that are powers of two;
// a field shorter than its size gives none.
TEST(FieldLevels, AveragesTheFieldAloneAndOnlyForPowerOfTwoSides) {
    const std::vector<std::uint8_t> field = {0, 64, 128, 255, 10, 20, 30, 40};
    const std::vector<render::MipLevel> levels = render::field_levels(field, 4, 2);
    ASSERT_EQ(levels.size(), 2u) << "4x2, then 2x1 and 1x1";
    EXPECT_EQ(levels[0].texels, (std::vector<std::uint8_t>{(0 + 64 + 10 + 20 + 2) / 4, (128 + 255 + 30 + 40 + 2) / 4}));
    ASSERT_EQ(levels[1].texels.size(), 1u);
    EXPECT_TRUE(render::field_levels({1, 2, 3, 4, 5, 6}, 3, 2).empty());
    EXPECT_TRUE(render::field_levels(field, 4, 4).empty());
}
