// The site's atlas file: its filtered texel rows made a record again, and files whose header does not fit refused.
#include "platform/web/atlas_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace {

std::string header(std::uint32_t texels_at, std::uint32_t width) {
    std::string h;
    for (std::uint32_t v : {texels_at, width})
        for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
    return h;
}
std::string bytes(std::vector<int> v) { return std::string(v.begin(), v.end()); }

TEST(WebAtlasFile, RowsAreAddedBackOntoTheRowAboveModulo256) {
    // Two rows of four texels between a 3-byte key and the checksum; the second row is stored as differences,
    // two of which wrapped (18 - 20 and 4 - 250).
    const std::string file = header(3, 4) + "KEY" + bytes({10, 20, 250, 0, 2, 254, 10, 255}) + "SUM!";
    EXPECT_EQ(restore_atlas_file(file), "KEY" + bytes({10, 20, 250, 0, 12, 18, 4, 255}) + "SUM!");
    // One row only: nothing to undo.
    EXPECT_EQ(restore_atlas_file(header(0, 2) + bytes({7, 9}) + "SUM!"), bytes({7, 9}) + "SUM!");
}

TEST(WebAtlasFile, AHeaderThatDoesNotFitTheFileGivesNothing) {
    const std::string texels = bytes({1, 2, 3, 4, 5, 6, 7, 8});
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"shorter than the header", header(0, 4).substr(0, 5)},
        {"width 0", header(0, 0) + texels + "SUM!"},
        {"texels past the end", header(64, 4) + texels + "SUM!"},
        {"no room for the checksum", header(0, 4) + "SU"},
        {"rows not whole", header(1, 4) + texels + "SUM!"},
    };
    for (const auto& c : cases) EXPECT_EQ(restore_atlas_file(c.file), "") << c.what;
}

} // namespace
} // namespace platform
