// Board codes: written as level-seed, read back, and every other text refused with a message a player can use.
#include "game/rules/board_code.h"

#include <gtest/gtest.h>

namespace game::board {

TEST(BoardCode, RoundTripsAndRefusesEverythingElse) {
    // Covers both ends of each range: the lowest and highest level index, and seed 0 up to
    // 18446744073709551615, the largest 64-bit value.
    for (const BoardCode code : {BoardCode{12, 3}, BoardCode{0, 0}, BoardCode{k_max_level, ~std::uint64_t{0}}}) {
        const std::string text = format_board_code(code);
        const BoardCodeRead read = parse_board_code(text);
        ASSERT_TRUE(read.code.has_value()) << text << ": " << read.error;
        EXPECT_EQ(*read.code, code);
        EXPECT_TRUE(read.error.empty());
    }
    // The text carries the level the screens show: index 12 is level "13".
    EXPECT_EQ(format_board_code({12, 3}), "13-3");
    EXPECT_EQ(format_board_code({0, 5}), "1-5");
    // Leading zeros are dropped and the digits read as decimal: "007" is level 7, so index 6, and
    // "08" is seed 8.
    EXPECT_EQ(parse_board_code("007-08").code, (BoardCode{6, 8}));

    struct Bad {
        const char* text;
        const char* error;
    };
    // The rows also fix which message wins. "12 3" has no dash either, yet is refused for its
    // space, so characters are checked before shape. The twenty nines do not fit in 64 bits and
    // must still be reported as a level out of range, not wrap round to a valid one. The last seed
    // is one above the largest accepted.
    for (const Bad& bad : {Bad{"", "Type a board code, like 12-3"},
                           Bad{"12 3", "Only digits and one dash, like 12-3"},
                           Bad{"12-3a", "Only digits and one dash, like 12-3"},
                           Bad{"+12-3", "Only digits and one dash, like 12-3"},
                           Bad{"123", "A level, one dash and a seed, like 12-3"},
                           Bad{"12-", "A level, one dash and a seed, like 12-3"},
                           Bad{"-3", "A level, one dash and a seed, like 12-3"},
                           Bad{"1-2-3", "A level, one dash and a seed, like 12-3"},
                           Bad{"--", "A level, one dash and a seed, like 12-3"},
                           Bad{"0-3", "Levels go from 1 to 1000001"},
                           Bad{"1000002-3", "Levels go from 1 to 1000001"},
                           Bad{"99999999999999999999-3", "Levels go from 1 to 1000001"},
                           Bad{"12-18446744073709551616", "That seed is too large"}}) {
        // A refusal needs both halves: no code, and the exact message.
        const BoardCodeRead read = parse_board_code(bad.text);
        EXPECT_FALSE(read.code.has_value()) << bad.text;
        EXPECT_EQ(read.error, bad.error) << bad.text;
    }
}

} // namespace game::board
