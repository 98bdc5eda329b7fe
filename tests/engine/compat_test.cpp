// The portable float text conversions write and read exactly what the standard library does.
#include "engine/compat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

// Holds compat::portable::to_chars and from_chars against the standard library, whose results are
// computed on the spot and serve as the reference. Two helpers write a float through either side,
// and the tests demand the same text, error code, stop position and bits. Writing is checked over
// many values, reading over those texts and a list of odd strings.
std::string std_text(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string portable_text(float v) {
    char buf[64];
    auto r = compat::portable::to_chars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

// Comparing bit patterns tells -0 from 0, which == on floats would not.
std::uint32_t bits(float f) { return compat::bit_cast<std::uint32_t>(f); }

TEST(CompatFloatText, RandomFloatsWriteAndReadBackAsTheStandardLibraryDoes) {
    // The fixed seed repeats the same values each run, so a failure can be reproduced.
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<float> everyday(-2000.0f, 2000.0f);
    std::vector<float> values;
    for (int i = 0; i < 60000; ++i) {
        // Every bit pattern (denormals, huge, tiny), and the values a game really stores.
        float any = compat::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        // Text does not carry a NaN's payload, so the round trip below could not match. NaN is
        // checked once at the end.
        if (std::isnan(any)) continue;
        values.push_back(any);
        values.push_back(everyday(rng));
        // This gives values with two decimals: 12.3456 becomes 1235 / 100, so 12.35.
        values.push_back(std::round(everyday(rng) * 100.0f) / 100.0f);
    }
    for (float v : {0.0f, -0.0f, 1.0f, 100.0f, 1e20f, 1e-20f, 0.1f, 0.5f, 123456.0f, 1234567.0f, 12345678.0f,
                    1e7f, 1e8f, 1e9f, 1e10f, 0.001f, 1e-5f, 16777216.0f, 8388608.0f, 3.0e38f,
                    std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                    std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()})
        values.push_back(v);

    int shown = 0;
    for (float v : values) {
        const std::string want = std_text(v);
        const std::string got = portable_text(v);
        // Only mismatches raise shown, and at most ten are printed, so a broad failure does not
        // flood the log.
        if (got != want && shown++ < 10) ADD_FAILURE() << "bits " << std::hex << bits(v) << ": " << got << " != " << want;
        float back = 0;
        // The reader gets the standard text, not the portable one, so a writing error cannot hide
        // a reading error.
        auto r = compat::portable::from_chars(want.data(), want.data() + want.size(), back);
        ASSERT_EQ(r.ec, std::errc()) << want;
        ASSERT_EQ(r.ptr, want.data() + want.size()) << want;
        ASSERT_EQ(bits(back), bits(v)) << want;
    }
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(portable_text(std::numeric_limits<float>::quiet_NaN()), std_text(std::numeric_limits<float>::quiet_NaN()));
}

TEST(CompatFloatText, ReadingAcceptsAndRefusesWhatTheStandardLibraryDoes) {
    const char* cases[] = {"1",      "-1",    "+1",     " 1",   "1.",    ".5",      "-.5",   ".",      "-",
                           "1e5",    "1e",    "1e+",    "1e-3x", "1E3",  "0x10",    "inf",   "-INF",   "infinity",
                           "infin",  "nan",   "NaN(1)", "nan(",  "1e50", "-1e50",   "1e-50", "1e-45",  "1e-39",
                           "0e999",  "00012", "1,5",    "",      "e5",   "3.4028235e38", "3.4028236e38", "1.5x"};
    auto same = [](const std::string& s, auto start, const char* type) {
        // Both start from 7, and a failed read leaves its target alone, so the comparison also
        // shows that the portable version does not touch the value on failure.
        auto want = start, got = start;
        auto a = std::from_chars(s.data(), s.data() + s.size(), want);
        auto b = compat::portable::from_chars(s.data(), s.data() + s.size(), got);
        EXPECT_EQ(static_cast<int>(a.ec), static_cast<int>(b.ec)) << type << " \"" << s << '"';
        // The stop position counts too: 1.5x must end after three characters, and 1e+ after the 1.
        EXPECT_EQ(a.ptr - s.data(), b.ptr - s.data()) << type << " \"" << s << '"';
        // Bitwise, so -0 and 0 differ; NaN payloads are the C library's business.
        if (!std::isnan(want)) {
            EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << type << " \"" << s << '"';
        }
    };
    for (const char* text : cases) {
        // Both types are needed because their ranges differ: 1e50 overflows a float but fits a
        // double.
        same(text, 7.0f, "float");
        same(text, 7.0, "double");
    }
}

TEST(CompatFloatText, WritingIntoTooSmallABufferFails) {
    char buf[3];
    // 0.125 needs five characters and the buffer holds three.
    EXPECT_EQ(compat::portable::to_chars(buf, buf + sizeof buf, 0.125f).ec, std::errc::value_too_large);
}

} // namespace
} // namespace engine
