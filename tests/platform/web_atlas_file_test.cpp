// The site's atlas file: its predicted texels and field-by-field tables made a record again, and files whose header
// does not fit refused.
#include "platform/web/atlas_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace {

// Describes a table inside the record: where it starts, the bytes in one entry and the number of
// entries. The default has no entries and so covers nothing.
struct Table {
    std::uint32_t at = 0, stride = 1, count = 0;
};
// Writes the low byte first, so 0x2014 becomes 14 20 00 00.
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Lays down ten 32-bit numbers, then the count of later letters and the letters themselves.
// Without letters this is 44 bytes, with the count at byte 40; the refusal tests below depend on
// both figures.
std::string header(std::uint32_t texels_at, std::uint32_t width, std::uint32_t lo = 26, std::uint32_t hi = 217,
                   Table a = {}, Table b = {}, std::vector<std::uint32_t> later = {}) {
    std::string h;
    for (std::uint32_t v : {texels_at, width, lo, hi, a.at, a.stride, a.count, b.at, b.stride, b.count})
        put32(h, v);
    put32(h, static_cast<std::uint32_t>(later.size()));
    for (std::uint32_t cp : later) put32(h, cp);
    return h;
}
// Builds the second file: four checksum characters, the number of boxes, four 16-bit values per
// box (x, y, width, height, low byte first) and then the texels of all boxes in order.
std::string rest(const char* crc, std::vector<std::vector<int>> boxes, const std::string& texels) {
    std::string r = crc;
    put32(r, static_cast<std::uint32_t>(boxes.size()));
    for (const auto& b : boxes)
        for (int v : b) r += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    return r + texels;
}
// Each number is cut to one byte, so 253 stands for a difference of -3.
std::string bytes(std::vector<int> v) { return std::string(v.begin(), v.end()); }

TEST(WebAtlasFile, TexelsAreTheirGuessPlusTheDifferenceAndTablesGoBackIntoEntries) {
    // A 3-byte key, a table of two 3-byte entries ("abc", "def") stored field by field, and two rows of three texels
    // (30 40 50 / 35 45 52) stored as differences from left + upper - upper-left held to [lo, hi], 26 outside.
    const std::string record = "KEY" + std::string("abcdef") + bytes({30, 40, 50, 35, 45, 52}) + "SUM!";
    // The entries begin after the 3-byte key and end at byte 9, where the texels start. Stored by
    // field they read "ad", "be", "cf", which must come back as "abc", "def". The second table has
    // no entries and changes nothing.
    const Table entries{3, 3, 2}, none{9, 1, 0};
    // Guesses 26 30 40 / 30 45 55: the last difference wraps (52 - 55).
    const FirstAtlas first = restore_atlas_file(header(9, 3, 26, 217, entries, none, {35, 0x2014}) + "KEY" + "adbecf" +
                                                bytes({4, 10, 10, 5, 0, 253}) + "SUM!");
    // For the last texel, left 45 + upper 50 - upper-left 40 gives 55, and 55 + 253 = 308 keeps
    // only its low byte, 52.
    EXPECT_EQ(first.record, record);
    EXPECT_EQ(first.texels_at, 9u);
    EXPECT_EQ(first.width, 3u);
    EXPECT_EQ(first.later, (std::vector<std::uint32_t>{35, 0x2014}));
    // With the band's top at 50 the last guess is held to 50.
    EXPECT_EQ(restore_atlas_file(header(9, 3, 26, 50, entries, none) + "KEY" + "adbecf" + bytes({4, 10, 10, 5, 0, 2}) +
                                 "SUM!")
                  .record,
              record);
}

TEST(WebAtlasFile, TheRestGoesIntoItsBoxesWithTheWholeRecordsChecksum) {
    FirstAtlas first;
    // Texel (x, y) lies at texels_at + y * width + x. The 2 x 2 box at (1, 1) therefore covers
    // texels 4, 5, 7 and 8, which hold 5, 6, 8 and 9 until the box replaces them.
    first.record = "KEY" + bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}) + "SUM!"; // three rows of three texels
    first.texels_at = 3;
    first.width = 3;
    // A 2 x 2 box at (1, 1) and a 1 x 1 box at (0, 0).
    EXPECT_EQ(complete_atlas(first, rest("WHOL", {{1, 1, 2, 2}, {0, 0, 1, 1}}, bytes({50, 60, 80, 90, 10}))),
              "KEY" + bytes({10, 2, 3, 4, 50, 60, 7, 80, 90}) + "WHOL");
    // Even with no boxes the checksum at the end is exchanged, because it comes from the second
    // file.
    EXPECT_EQ(complete_atlas(first, rest("WHOL", {}, "")), "KEY" + bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}) + "WHOL");

    // Each entry breaks one rule. The replaced byte 4 is the low byte of the box count and claims
    // 9 boxes; the box at x = 2 with width 2 ends at 4 in a row of 3; the box at y = 2 with height
    // 2 needs a fourth row.
    const struct {
        const char* what;
        std::string rest;
    } refused[] = {
        {"shorter than its header", "WHOL"},
        {"more boxes than the file holds", rest("WHOL", {}, "").replace(4, 1, 1, '\x09')},
        {"a box past the atlas's width", rest("WHOL", {{2, 0, 2, 1}}, bytes({1, 2}))},
        {"a box past its rows", rest("WHOL", {{0, 2, 1, 2}}, bytes({1, 2}))},
        {"texels cut short", rest("WHOL", {{0, 0, 2, 2}}, bytes({1, 2, 3}))},
        {"bytes left over", rest("WHOL", {{0, 0, 1, 1}}, bytes({1, 2}))},
    };
    for (const auto& c : refused) EXPECT_EQ(complete_atlas(first, c.rest), "") << c.what;
    EXPECT_EQ(complete_atlas(FirstAtlas{}, rest("WHOL", {}, "")), "") << "no first atlas";
}

TEST(WebAtlasFile, AHeaderThatDoesNotFitTheFileGivesNothing) {
    // Eight texels make two whole rows at width 4, so the files below fail for the reason they
    // name.
    const std::string texels = bytes({1, 2, 3, 4, 5, 6, 7, 8});
    const struct {
        // 43 bytes is one short of the smallest header. Texels at 1 leave 7 bytes, not a multiple
        // of 4. The table {2, 2, 2} ends at 6, past the texels' start at 4. 0x10000 entries of
        // 0x10000 bytes multiply to 0 in 32 bits and would seem to fit.
        const char* what;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"shorter than the header", header(0, 4).substr(0, 43)},
        {"more later letters than the file holds", header(0, 4).replace(40, 1, 1, '\x40') + texels + "SUM!"},
        {"width 0", header(0, 0) + texels + "SUM!"},
        {"texels past the end", header(64, 4) + texels + "SUM!"},
        {"no room for the checksum", header(0, 4) + "SU"},
        {"rows not whole", header(1, 4) + texels + "SUM!"},
        {"band upside down", header(0, 4, 200, 100) + texels + "SUM!"},
        {"band past a byte", header(0, 4, 0, 256) + texels + "SUM!"},
        {"a table into the texels", header(4, 4, 26, 217, {2, 2, 2}) + texels + "SUM!"},
        {"a table of entries of no size", header(4, 4, 26, 217, {0, 0, 5}) + texels + "SUM!"},
        {"a table whose size overflows", header(4, 4, 26, 217, {}, {0, 0x10000, 0x10000}) + texels + "SUM!"},
    };
    // A refusal shows as an empty record, with no exception or error code to look at.
    for (const auto& c : cases) EXPECT_EQ(restore_atlas_file(c.file).record, "") << c.what;
}

} // namespace
} // namespace platform
