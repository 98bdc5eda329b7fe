// The DejaVu Sans atlas: loading, measuring, line breaking, UTF-8, and the atlas cache between runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "render/font.h"

namespace {
using render::Font;

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = Font::find_default();
        if (path_.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        ASSERT_TRUE(font_.load(path_, nullptr, Font::Coverage::Basic));
    }
    std::string path_;
    Font font_;
};

TEST_F(FontTest, MeasuresInProportionToTheSize) {
    EXPECT_FLOAT_EQ(font_.measure("", 40.0f), 0.0f);
    const float w20 = font_.measure("Tap to eat!", 20.0f), w40 = font_.measure("Tap to eat!", 40.0f);
    EXPECT_GT(w20, 0.0f);
    EXPECT_NEAR(w40, 2.0f * w20, 0.01f);
    EXPECT_GT(font_.measure("WWW", 30.0f), font_.measure("iii", 30.0f));
    EXPECT_TRUE(font_.glyph('A').has_bitmap);
    EXPECT_FALSE(font_.glyph(' ').has_bitmap);
    EXPECT_GT(font_.glyph(' ').advance, 0.0f);
}

TEST_F(FontTest, WrapsAtSpacesWithinTheWidth) {
    const std::string text = "Swipe a stack onto its neighbour. Bread never lands on bread.";
    const float width = font_.measure("Swipe a stack onto", 30.0f) + 1.0f;
    auto lines = font_.wrap(text, 30.0f, width);
    ASSERT_GT(lines.size(), 2u);
    std::string joined;
    for (auto& l : lines) {
        EXPECT_LE(l.width, width) << "'" << l.text << "'";
        joined += (joined.empty() ? "" : " ") + l.text;
    }
    EXPECT_EQ(joined, text) << "no word lost or split";
    // A word wider than the line stands alone; a newline always breaks.
    auto narrow = font_.wrap("a Sandwiches b", 30.0f, font_.measure("Sand", 30.0f));
    ASSERT_EQ(narrow.size(), 3u);
    EXPECT_EQ(narrow[1].text, "Sandwiches");
    EXPECT_EQ(font_.wrap("one\ntwo", 30.0f, 1000.0f).size(), 2u);
}

TEST(FontUtf8, DecodesAndReplacesBrokenBytes) {
    struct Case {
        std::string in;
        std::vector<std::uint32_t> out;
    };
    for (const Case& c : std::vector<Case>{{"Ab", {'A', 'b'}},
                                           {"\xC3\xA9", {0xE9}},
                                           {"\xE2\x82\xAC", {0x20AC}},
                                           {"\xF0\x9F\x8D\x94", {0x1F354}},
                                           {"\xC3", {0xFFFD}},
                                           {"\xFFx", {0xFFFD, 'x'}},
                                           {"\xE2\x28\xA1", {0xFFFD, '(', 0xFFFD}}})
        EXPECT_EQ(Font::decode_utf8(c.in), c.out) << c.in;
}

TEST_F(FontTest, FullCoverageAddsLatinLettersAndMissingOnesFallBack) {
    Font full;
    ASSERT_TRUE(full.load(path_, nullptr, Font::Coverage::Full));
    EXPECT_TRUE(full.glyph(0xE9).has_bitmap) << "é";
    EXPECT_EQ(font_.glyph(0xE9).u0, font_.glyph(0xFFFD).u0) << "the basic atlas answers é with the replacement glyph";
    EXPECT_EQ(full.glyph(0x4E2D).advance, full.glyph(0xFFFD).advance) << "a CJK letter falls back";
}

// The atlas is kept between runs; a damaged cache file is rebuilt, never trusted.
TEST_F(FontTest, CacheGivesTheSameAtlasAndSurvivesDamage) {
    const auto dir = std::filesystem::temp_directory_path() / ("snackstack-font-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Font first, second, third;
    ASSERT_TRUE(first.load(path_, nullptr, Font::Coverage::Basic, dir.string()));
    EXPECT_FALSE(first.from_cache());
    ASSERT_TRUE(second.load(path_, nullptr, Font::Coverage::Basic, dir.string()));
    EXPECT_TRUE(second.from_cache());
    EXPECT_EQ(second.atlas(), first.atlas());
    EXPECT_EQ(second.atlas_width(), first.atlas_width());
    EXPECT_FLOAT_EQ(second.measure("Delicious!", 50.0f), first.measure("Delicious!", 50.0f));
    EXPECT_FLOAT_EQ(second.glyph('g').v1, first.glyph('g').v1);
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        std::fstream f(e.path(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(200);
        f.put('\x7f');
    }
    ASSERT_TRUE(third.load(path_, nullptr, Font::Coverage::Basic, dir.string()));
    EXPECT_FALSE(third.from_cache());
    EXPECT_EQ(third.atlas(), first.atlas());
    std::filesystem::remove_all(dir);
}

} // namespace
