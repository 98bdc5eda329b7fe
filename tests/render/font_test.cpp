// The DejaVu Sans atlas: loading, measuring, line breaking, UTF-8, and the atlas cache between runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <future>
#include <tuple>

#include "engine/log.h"
#include "render/font.h"
#include "render/font_check.h"

namespace {
using render::Font;

// Each test gets a new fixture and so its own Basic atlas, loaded without a cache folder so that
// no earlier run can affect it. Tests needing Full coverage, a cache or a baked record load
// further fonts from path_.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = Font::find_default();
        // Skipping in SetUp also keeps the test body from running, so the bodies can rely on a
        // loaded font and a path that is not empty.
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
    // A space moves the pen but has nothing to draw, so code that lays text out has to use the
    // advance even when there is no bitmap.
    EXPECT_FALSE(font_.glyph(' ').has_bitmap);
    EXPECT_GT(font_.glyph(' ').advance, 0.0f);
}

TEST_F(FontTest, WrapsAtSpacesWithinTheWidth) {
    const std::string text = "Swipe a stack onto its neighbour. Bread never lands on bread.";
    // The extra unit keeps rounding from pushing the measured phrase itself over the limit.
    const float width = font_.measure("Swipe a stack onto", 30.0f) + 1.0f;
    auto lines = font_.wrap(text, 30.0f, width);
    ASSERT_GT(lines.size(), 2u);
    // Joining the lines with single spaces gives back the text only if wrapping drops exactly the
    // space at each break and nothing else.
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
    // Valid sequences of two to four bytes give one code point: C3 A9 is 3 << 6 | 0x29 = 0xE9.
    // After a bad lead byte, decoding resumes at the very next byte: in E2 28 A1 the E2 lacks its
    // continuation and becomes U+FFFD, 28 is kept as '(', and the stray A1 becomes a second
    // U+FFFD.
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
    // Equal u0 means both code points are drawn from the same place in the atlas.
    EXPECT_EQ(font_.glyph(0xE9).u0, font_.glyph(0xFFFD).u0) << "the basic atlas answers é with the replacement glyph";
    EXPECT_EQ(full.glyph(0x4E2D).advance, full.glyph(0xFFFD).advance) << "a CJK letter falls back";
}

// The atlas is kept between runs; a damaged cache file is rebuilt, never trusted.
TEST_F(FontTest, CacheGivesTheSameAtlasAndSurvivesDamage) {
    // The process id keeps test runs going on at the same time out of each other's folder;
    // removing it first clears leftovers of an earlier process with the same id.
    const auto dir = std::filesystem::temp_directory_path() / ("snackstack-font-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Font first, second, third;
    // The first load finds no cache, so it builds the atlas and writes the file that the second
    // load takes.
    ASSERT_TRUE(first.load(path_, nullptr, Font::Coverage::Basic, dir.string()));
    EXPECT_FALSE(first.from_cache());
    ASSERT_TRUE(second.load(path_, nullptr, Font::Coverage::Basic, dir.string()));
    EXPECT_TRUE(second.from_cache());
    EXPECT_EQ(second.atlas(), first.atlas());
    EXPECT_EQ(second.atlas_width(), first.atlas_width());
    EXPECT_FLOAT_EQ(second.measure("Delicious!", 50.0f), first.measure("Delicious!", 50.0f));
    EXPECT_FLOAT_EQ(second.glyph('g').v1, first.glyph('g').v1);
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        // Opened for reading and writing so that the file keeps its length and one byte changes in
        // place; opening for writing alone would empty it and test a different kind of damage.
        std::fstream f(e.path(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(200);
        f.put('\x7f');
    }
    ASSERT_TRUE(third.load(path_, nullptr, Font::Coverage::Basic, dir.string()));
    // The changed byte has to be noticed: the third load builds the atlas again and ends with the
    // same pixels as the first.
    EXPECT_FALSE(third.from_cache());
    EXPECT_EQ(third.atlas(), first.atlas());
    std::filesystem::remove_all(dir);
}

// The cache folder is not to be trusted: whatever is planted under the cache's names is never followed or written
// through, never blocks and is never read past the largest atlas; the atlas is made again and the name replaced.
TEST_F(FontTest, WhatIsPlantedUnderTheCacheNamesIsNotFollowedNotBlockingAndReplaced) {
    namespace fs = std::filesystem;
    const auto root = fs::temp_directory_path() / ("snackstack-font-planted-" + std::to_string(::getpid()));
    const fs::path dir = root / "cache", victim = root / "victim";
    fs::remove_all(root);
    Font made;
    ASSERT_TRUE(made.load(path_, nullptr, Font::Coverage::Basic, dir.string()));
    ASSERT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    const fs::path cache = fs::directory_iterator(dir)->path();
    struct Case {
        const char* name;
        void (*plant)(const fs::path& cache, const fs::path& victim);
    };
    const Case cases[] = {
        {"link to /dev/zero", [](const fs::path& c, const fs::path&) { fs::create_symlink("/dev/zero", c); }},
        {"FIFO", [](const fs::path& c, const fs::path&) { ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0); }},
        {"link to another file", [](const fs::path& c, const fs::path& v) { fs::create_symlink(v, c); }},
        // The names the cache was once written under, beside a damaged cache that is made again.
        {"links at the old temporary names", [](const fs::path& c, const fs::path& v) {
             std::ofstream(c) << "damaged";
             for (const std::string& tail : {".tmp" + std::to_string(::getpid()), std::string(".tmp")})
                 fs::create_symlink(v, c.string() + tail);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        { std::ofstream(victim) << "precious"; }
        c.plant(cache, victim);
        engine::LogCapture log;
        auto loading = std::async(std::launch::async, [&] {
            Font f;
            return f.load(path_, nullptr, Font::Coverage::Basic, dir.string()) && !f.from_cache() && f.atlas() == made.atlas();
        });
        if (loading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            const int w = ::open(cache.c_str(), O_WRONLY | O_NONBLOCK);
            loading.wait();
            if (w >= 0) ::close(w);
            ADD_FAILURE() << "loading blocked";
            continue;
        }
        EXPECT_TRUE(loading.get()) << "the atlas is made again";
        std::ifstream in(victim);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "precious");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cache))) << "the name is replaced by a good cache";
        Font again;
        ASSERT_TRUE(again.load(path_, nullptr, Font::Coverage::Basic, dir.string()));
        EXPECT_TRUE(again.from_cache());
    }
    fs::remove_all(root);
}

// A record baked at build time is taken only by the load it was made for: the same font (file or bytes
// under the same name) at the same settings, undamaged. Any other load passes it over and builds as before.
// A built-in font (its tables checked when the program was built) loads as its bytes do, and takes the record baked
// from those bytes under its name.
TEST_F(FontTest, ABuiltInFontLoadsAsItsBytesDoAndTakesItsBakedRecord) {
    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_TRUE(render::read_font_file(path_, bytes, error)) << error;
    Font from_bytes;
    ASSERT_TRUE(from_bytes.load_bytes(bytes, "built-in", &error, Font::Coverage::Basic)) << error;
    const std::string record = from_bytes.atlas_record();
    Font built, baked;
    // With no record given, the atlas has to be built, and its record has to equal the one from
    // load_bytes, so either way of loading can serve to bake it.
    ASSERT_TRUE(built.load_built_in(bytes, "built-in", &error, Font::Coverage::Basic, {})) << error;
    EXPECT_FALSE(built.from_baked());
    EXPECT_EQ(built.atlas_record(), record);
    ASSERT_TRUE(baked.load_built_in(bytes, "built-in", &error, Font::Coverage::Basic, record)) << error;
    EXPECT_TRUE(baked.from_baked());
    EXPECT_EQ(baked.atlas(), from_bytes.atlas());
    EXPECT_FLOAT_EQ(baked.kerning('A', 'V'), from_bytes.kerning('A', 'V'));
}

// The browser draws its first picture from a baked record before the font's bytes are fetched: the record alone must
// lay text out exactly as the font does (kerning included), and only under the bytes it was baked from.
TEST_F(FontTest, ABakedRecordAloneLaysTextOutAsItsFontDoes) {
    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_TRUE(render::read_font_file(path_, bytes, error)) << error;
    Font font;
    ASSERT_TRUE(font.load_bytes(bytes, "built-in", &error, Font::Coverage::Basic)) << error;
    const std::string record = font.atlas_record();
    // load_baked is not given the font's bytes, so this string stands in for them: it has to match
    // what the record says it was baked from.
    const std::string made_from = Font::bytes_made_from(bytes);

    Font alone;
    ASSERT_TRUE(alone.load_baked(record, "built-in", made_from, Font::Coverage::Basic));
    EXPECT_TRUE(alone.loaded());
    EXPECT_TRUE(alone.from_baked());
    EXPECT_EQ(alone.atlas(), font.atlas());
    EXPECT_FLOAT_EQ(alone.line_height(), font.line_height());
    EXPECT_FLOAT_EQ(alone.sdf_per_pixel(), font.sdf_per_pixel());
    int kerned = 0;
    const std::vector<std::uint32_t> letters = Font::codepoints(Font::Coverage::Basic);
    // Both orders of each pair are compared, as kerning "AV" and "VA" are separate lookups. ASSERT
    // stops at the first difference instead of printing one for each of thousands of pairs.
    for (std::uint32_t a : letters)
        for (std::uint32_t b : letters) {
            ASSERT_EQ(alone.kerning(a, b), font.kerning(a, b)) << a << " " << b;
            kerned += font.kerning(a, b) != 0.0f;
        }
    EXPECT_GT(kerned, 50) << "the font kerns: the table is not empty by chance";
    // Besides kerned pairs, the texts hold curly quotes, an é that the Basic atlas answers with
    // the replacement glyph, and U+FFFD itself, so the fallback has to work from the record too.
    // Widths are compared exactly.
    for (const char* text : {"AVATAR Tw Yo", "Snack Stack: \xe2\x80\x9cLevel 12\xe2\x80\x9d", "caf\xc3\xa9 \xef\xbf\xbd"})
        EXPECT_EQ(alone.measure(text, 23.0f), font.measure(text, 23.0f)) << text;
    EXPECT_EQ(alone.atlas_record(), record) << "a record loaded alone writes itself again byte for byte";

    std::string damaged = record;
    // XOR with a value other than zero is certain to change the byte, whatever it held.
    damaged[damaged.size() - 100] ^= 0x11;
    // Each row changes one argument of the load that succeeded above, so a refusal can be put down
    // to that argument alone.
    for (auto [what, rec, from, coverage] :
         {std::tuple{"other bytes", record, std::string("19084 crc1"), Font::Coverage::Basic},
          std::tuple{"other coverage", record, made_from, Font::Coverage::Full},
          std::tuple{"damaged", damaged, made_from, Font::Coverage::Basic},
          std::tuple{"no record", std::string(), made_from, Font::Coverage::Basic}}) {
        Font f;
        EXPECT_FALSE(f.load_baked(rec, "built-in", from, coverage)) << what;
        // A refused record also leaves the font unloaded, so a caller can go on to load the real
        // font.
        EXPECT_FALSE(f.loaded()) << what;
    }
}

TEST_F(FontTest, ABakedAtlasIsTakenOnlyForTheFontAndSettingsItWasMadeFrom) {
    namespace fs = std::filesystem;
    Font built;
    ASSERT_TRUE(built.load(path_, nullptr, Font::Coverage::Full));
    const std::string record = built.atlas_record();
    Font again;
    // The record is the last argument, after the cache folder. from_baked and from_cache are told
    // apart, so a font taken from a record does not count as cached.
    ASSERT_TRUE(again.load(path_, nullptr, Font::Coverage::Full, "", record));
    EXPECT_TRUE(again.from_baked());
    EXPECT_FALSE(again.from_cache());
    EXPECT_EQ(again.atlas(), built.atlas());
    EXPECT_EQ(again.atlas_height(), built.atlas_height());
    EXPECT_FLOAT_EQ(again.glyph(0xE9).u1, built.glyph(0xE9).u1);
    EXPECT_FLOAT_EQ(again.glyph(0x4E2D).advance, built.glyph(0xFFFD).advance) << "the fallback glyph comes along";
    EXPECT_FLOAT_EQ(again.line_height(), built.line_height());
    EXPECT_EQ(again.atlas_record(), record) << "the same font gives the same record, byte for byte";
    EXPECT_TRUE(Font::record_fits(record, path_, Font::Coverage::Full));

    const fs::path dir = fs::temp_directory_path() / ("snackstack-baked-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string copy = (dir / "copy.ttf").string();
    // The copy has the same bytes under another path, so when its load passes the record over
    // below, the reason is the file's identity and not its contents.
    fs::copy_file(path_, copy);
    // The Full atlas is built once; the cases below use the Basic one the fixture already built.
    const std::string basic = font_.atlas_record();
    std::string damaged = basic;
    damaged[damaged.size() / 2] ^= 0x5a;
    struct Case {
        const char* name;
        std::string record, path;
        Font::Coverage coverage;
    };
    // Each row still has to load: a record that does not fit costs a fresh build, not an error.
    // "Cut short" drops a single byte, so even the smallest loss has to be noticed.
    const std::vector<Case> passed_over = {
        {"other settings", record, path_, Font::Coverage::Basic},
        {"another font file", basic, copy, Font::Coverage::Basic},
        {"damaged", damaged, path_, Font::Coverage::Basic},
        {"cut short", basic.substr(0, basic.size() - 1), path_, Font::Coverage::Basic},
    };
    for (const Case& c : passed_over) {
        Font f;
        ASSERT_TRUE(f.load(c.path, nullptr, c.coverage, "", c.record)) << c.name;
        EXPECT_FALSE(f.from_baked()) << c.name;
        // Comparing pixels shows that nothing of the rejected record found its way into the atlas;
        // the copied font gives the same ones because its bytes are the same.
        EXPECT_EQ(f.atlas(), c.coverage == Font::Coverage::Full ? built.atlas() : font_.atlas()) << c.name;
    }
    // record_fits gives the same answers from the record, path and coverage alone, without loading
    // a font.
    EXPECT_FALSE(Font::record_fits(record, path_, Font::Coverage::Basic));
    EXPECT_FALSE(Font::record_fits(basic, copy, Font::Coverage::Basic));
    EXPECT_FALSE(Font::record_fits("", path_, Font::Coverage::Full));

    // A font built into a program is known by its bytes and its name, not by a file.
    std::ifstream in(path_, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Font from_bytes;
    ASSERT_TRUE(from_bytes.load_bytes(bytes, "built-in font", nullptr, Font::Coverage::Basic));
    const std::string by_name = from_bytes.atlas_record();
    // The same bytes under the same name take the record; another name does not; and a record made
    // from the file is passed over even though the bytes are given the file's path as their name.
    Font taken, other_name, file_record;
    ASSERT_TRUE(taken.load_bytes(bytes, "built-in font", nullptr, Font::Coverage::Basic, "", by_name));
    EXPECT_TRUE(taken.from_baked());
    EXPECT_EQ(taken.atlas(), font_.atlas());
    ASSERT_TRUE(other_name.load_bytes(bytes, "another name", nullptr, Font::Coverage::Basic, "", by_name));
    EXPECT_FALSE(other_name.from_baked());
    ASSERT_TRUE(file_record.load_bytes(bytes, path_, nullptr, Font::Coverage::Basic, "", basic));
    EXPECT_FALSE(file_record.from_baked()) << "a file's record is not taken for bytes that merely share its name";
    fs::remove_all(dir);
}

// The record baked from the font's file lays the atlas's letters out alone: the file's bytes are read only when a
// letter outside the atlas is kerned, and then kern as the font does. A file gone by then kerns such letters not at all.
TEST_F(FontTest, ABakedRecordForItsFileReadsTheFileOnlyToKernALetterOutsideTheAtlas) {
    namespace fs = std::filesystem;
    EXPECT_TRUE(font_.holds_font_bytes());
    const std::string record = font_.atlas_record();
    // A pair the font kerns whose second letter (Latin-1) the Basic atlas lacks.
    std::uint32_t first = 0, outside = 0;
    for (std::uint32_t a : {'T', 'V', 'Y', 'W', 'A', 'L', 'P'})
        for (std::uint32_t b = 0xC0; b < 0x100 && !outside; ++b)
            if (font_.kerning(a, b) != 0.0f) first = a, outside = b;
    ASSERT_NE(outside, 0u) << "the font kerns some capital before a Latin-1 letter";
    EXPECT_FLOAT_EQ(font_.glyph(outside).u0, font_.glyph(0xFFFD).u0) << "drawn as the replacement glyph";
    EXPECT_FLOAT_EQ(font_.glyph(outside).v0, font_.glyph(0xFFFD).v0);

    Font baked;
    ASSERT_TRUE(baked.load(path_, nullptr, Font::Coverage::Basic, "", record));
    EXPECT_TRUE(baked.from_baked());
    EXPECT_FALSE(baked.holds_font_bytes());
    const std::vector<std::uint32_t> letters = Font::codepoints(Font::Coverage::Basic);
    for (std::uint32_t a : letters)
        for (std::uint32_t b : letters) ASSERT_EQ(baked.kerning(a, b), font_.kerning(a, b)) << a << " " << b;
    EXPECT_EQ(baked.measure("AVATAR Tw Yo", 23.0f), font_.measure("AVATAR Tw Yo", 23.0f));
    EXPECT_FALSE(baked.holds_font_bytes()) << "the atlas's letters kern from the record";
    EXPECT_EQ(baked.kerning(first, outside), font_.kerning(first, outside));
    EXPECT_TRUE(baked.holds_font_bytes());
    EXPECT_EQ(baked.atlas_record(), record);

    const fs::path dir = fs::temp_directory_path() / ("snackstack-later-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string copy = (dir / "copy.ttf").string();
    fs::copy_file(path_, copy);
    Font from_copy;
    ASSERT_TRUE(from_copy.load(copy, nullptr, Font::Coverage::Basic));
    Font gone;
    ASSERT_TRUE(gone.load(copy, nullptr, Font::Coverage::Basic, "", from_copy.atlas_record()));
    EXPECT_TRUE(gone.from_baked());
    fs::remove_all(dir);
    EXPECT_EQ(gone.kerning(first, outside), 0.0f);
    EXPECT_FALSE(gone.holds_font_bytes());
    EXPECT_EQ(gone.kerning('A', 'V'), font_.kerning('A', 'V')) << "the atlas's letters still kern";
}

// Whatever a setting names as the font, loading it fails with a reason or works; it never crashes, never
// reads past the file and never blocks.
TEST_F(FontTest, FilesThatAreNotFontsAreRefusedWithAReason) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("snackstack-badfont-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ifstream in(path_, std::ios::binary);
    const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    {
        std::ofstream big(dir / "big.ttf", std::ios::binary);
        big << font;
        big.seekp(9 << 20);
        big.put('\0');
    }
    struct Case {
        std::string path, reason;
    };
    std::vector<Case> cases = {
        {"/etc/passwd", "not a TrueType font"},
        {"/dev/zero", "is not a regular file"},
        {(dir / "fifo").string(), "is not a regular file"},
        {dir.string(), "is not a regular file"},
        {(dir / "big.ttf").string(), "is larger than 8388608 bytes"},
        {(dir / "missing.ttf").string(), "cannot open"},
        {write("empty.ttf", ""), "empty"},
        {write("header.ttf", font.substr(0, 100)), "the table directory is cut short"},
    };
    // Cut anywhere, the tables reach past the end; the directory says so before anything else is read.
    for (std::size_t cut : {std::size_t{4096}, font.size() / 2, font.size() * 9 / 10})
        cases.push_back({write("cut" + std::to_string(cut) + ".ttf", font.substr(0, cut)), "lies outside the file"});
    for (const auto& c : cases) {
        Font f;
        std::string error;
        auto loading = std::async(std::launch::async, [&] { return f.load(c.path, &error, Font::Coverage::Basic); });
        if (loading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            const int w = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK); // let a blocked reader of the FIFO go
            if (w >= 0) ::close(w);
            loading.wait();
            ADD_FAILURE() << "loading blocked on " << c.path;
            continue;
        }
        EXPECT_FALSE(loading.get()) << c.path;
        EXPECT_FALSE(f.loaded()) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    }
    fs::remove_all(dir);
}

// Damage inside a table that the directory still covers: offsets and counts that point elsewhere.
TEST_F(FontTest, TablesThatPointOutsideThemselvesAreRefused) {
    std::ifstream in(path_, std::ios::binary);
    const std::vector<unsigned char> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The undamaged font has to pass first; otherwise the refusals below would prove nothing about
    // the damage.
    ASSERT_EQ(render::check_truetype(font.data(), font.size()), "") << "the real font passes";
    // Numbers in a TrueType file are stored high byte first, so they are put together byte by
    // byte, whatever the machine's own order.
    auto u16 = [&](const std::vector<unsigned char>& d, std::size_t o) { return static_cast<unsigned>(d[o] << 8 | d[o + 1]); };
    auto u32 = [&](const std::vector<unsigned char>& d, std::size_t o) { return u16(d, o) << 16 | u16(d, o + 2); };
    // Finds a table's offset through the directory: the count is at byte 4 and 16-byte entries
    // start at byte 12, each with its tag first and its offset 8 bytes in. For i = 2 the tag is at
    // 44 and the offset at 52. Gives 0 when no entry has the tag.
    auto table = [&](const char* tag) -> std::size_t {
        for (unsigned i = 0; i < u16(font, 4); ++i)
            if (std::memcmp(&font[12 + 16 * i], tag, 4) == 0) return u32(font, 12 + 16 * i + 8);
        return 0;
    };
    auto put16 = [](std::vector<unsigned char>& d, std::size_t o, unsigned v) {
        d[o] = static_cast<unsigned char>(v >> 8);
        d[o + 1] = static_cast<unsigned char>(v);
    };
    struct Case {
        const char* name;
        // std::function rather than a function pointer, because these lambdas capture the helpers
        // above.
        std::function<void(std::vector<unsigned char>&)> damage;
        const char* reason;
    };
    // Each row overwrites a field inside a table and leaves the directory alone, so the checks on
    // the directory still pass and the fault has to be found in the table itself. The glyph count
    // in 'maxp', for instance, is raised to 65535 while 'hmtx' keeps its old length.
    const std::vector<Case> cases = {
        {"glyph count beyond the metrics", [&](auto& d) { put16(d, table("maxp") + 4, 0xFFFF); }, "'hmtx' is cut short"},
        {"location format", [&](auto& d) { put16(d, table("head") + 50, 7); }, "unknown glyph location format"},
        {"no height", [&](auto& d) { put16(d, table("hhea") + 4, 0); put16(d, table("hhea") + 6, 0); },
         "the ascent is not above the descent"},
        {"the Unicode character map's size", [&](auto& d) {
             // The map the reader picks: the last Windows Unicode (or Unicode platform) record.
             const std::size_t cmap = table("cmap");
             // Overwritten on each match, so the last suitable record wins. Its offset counts from
             // the start of 'cmap', not of the file, and the 8-byte records follow a 4-byte
             // header.
             std::size_t sub = 0;
             for (unsigned i = 0; i < u16(d, cmap + 2); ++i) {
                 const std::size_t r = cmap + 4 + 8 * i;
                 if ((u16(d, r) == 3 && (u16(d, r + 2) == 1 || u16(d, r + 2) == 10)) || u16(d, r) == 0)
                     sub = cmap + u32(d, r + 4);
             }
             // Byte 12 means different things in the two formats: in format 4 it is the range
             // shift used by the binary search, in format 12 the high half of the 32-bit group
             // count, so 0x7FFF there claims at least 0x7FFF0000 groups.
             if (u16(d, sub) == 4) put16(d, sub + 12, 0xFFFE); // the search would step past the segments
             else put16(d, sub + 12, 0x7FFF);                  // format 12: groups far past the table
         }, "the character map"},
        {"kern pairs", [&](auto& d) { put16(d, table("kern") + 10, 0xFFFF); }, "'kern' is cut short"},
        {"GPOS lookup list", [&](auto& d) { put16(d, table("GPOS") + 8, 0xFFF0); }, "'GPOS'"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so one case's damage cannot cause the next one's refusal.
        auto d = font;
        c.damage(d);
        const std::string why = render::check_truetype(d.data(), d.size());
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": '" << why << "'";
    }
}

// A setting naming an unusable font costs one log line and the built-in search, not the game.
TEST_F(FontTest, AnUnusableFontSettingFallsBackToTheDefaultWithOneLine) {
    engine::LogCapture log;
    EXPECT_EQ(Font::usable_or_default(""), Font::find_default());
    EXPECT_EQ(Font::usable_or_default(path_), path_);
    // Checked before the bad setting is tried: neither an unset font nor a usable one logs
    // anything, so the single line counted below belongs to the fallback.
    EXPECT_TRUE(log.texts().empty());
    EXPECT_EQ(Font::usable_or_default("/etc/passwd"), Font::find_default());
    ASSERT_EQ(log.texts().size(), 1u);
    // The whole line is compared, so it has to name the setting, give the checker's reason and say
    // which font is used instead.
    EXPECT_EQ(log.texts()[0], "font: '/etc/passwd' is not a usable TrueType font: not a TrueType font; using " +
                                  Font::find_default() + " instead");
}

} // namespace
