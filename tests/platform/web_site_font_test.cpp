// The font file the page fetches: taken only when it is the build's file (SHA-256) and its tables pass the
// checks.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/sha256.h"
#include "platform/web/site_font.h"
#include "render/font.h"

namespace {

TEST(Sha256, GivesTheStandardDigestsAcrossTheBlockEdges) {
    EXPECT_EQ(engine::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(engine::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(engine::sha256_hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // Lengths where the padding needs one block or two (bytes (7 i + 3) mod 256, digests from Python's
    // hashlib).
    const std::vector<std::pair<std::size_t, const char*>> cases = {
        {55, "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
        {56, "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27"},
        {63, "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
        {64, "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
        {65, "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"},
    };
    for (const auto& [n, digest] : cases) {
        std::string bytes;
        for (std::size_t i = 0; i < n; ++i)
            bytes += static_cast<char>((i * 7 + 3) & 255);
        EXPECT_EQ(engine::sha256_hex(bytes), digest) << n << " bytes";
    }
}

TEST(WebSiteFont, TakesOnlyTheBuildsBytesAndOnlyWithSoundTables) {
    const std::string path = render::Font::find_default();
    if (path.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> font((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const auto digest = [](const std::vector<unsigned char>& d) {
        return engine::sha256_hex(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
    };
    EXPECT_EQ(platform::site_font_refusal(font, digest(font)), "");

    // maxp's glyph count raised past the metrics: two bytes.
    auto damaged = font;
    const unsigned tables = damaged[4] << 8 | damaged[5];
    for (unsigned i = 0; i < tables; ++i) {
        const unsigned char* rec = &damaged[12 + 16 * i];
        if (std::memcmp(rec, "maxp", 4) != 0) continue;
        const std::size_t at = static_cast<std::size_t>(rec[8]) << 24 | rec[9] << 16 | rec[10] << 8 | rec[11];
        damaged[at + 4] = damaged[at + 5] = 0xFF;
    }
    ASSERT_NE(damaged, font);
    // Not the build's bytes: refused by their digest, whatever their size and checksum.
    EXPECT_EQ(platform::site_font_refusal(damaged, digest(font)), "not the one this build was made with");
    // Bytes a build might have been made with but whose tables the glyph reader cannot follow: refused as the
    // desktop refuses them.
    const std::string why = platform::site_font_refusal(damaged, digest(damaged));
    EXPECT_NE(why.find("not a usable TrueType font"), std::string::npos) << why;
    EXPECT_NE(why.find("'hmtx' is cut short"), std::string::npos) << why;
}

} // namespace
