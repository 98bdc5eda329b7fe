// Board codes: "L-S", the level as the player sees it and the seed of the shared random draw: one board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game::board {

// The highest level index the game opens (the desktop and lab --level take the same range).
inline constexpr int k_max_level = 1'000'000;
// Fresh boards' seeds are drawn below this, so a board code stays short.
inline constexpr int k_fresh_seeds = 1'000'000;

// `level` is the level's index (as --level and "MySelected_Level" take it); the code's text carries the number
// the screens show, one more, so "3-869011" is the board of the level screen's "3".
struct BoardCode {
    int level = 0;
    std::uint64_t seed = 0;
    bool operator==(const BoardCode&) const = default;
};

std::string format_board_code(const BoardCode& code);

// The code, or an error a player can act on: digits and one dash, a level in range, a seed that fits.
struct BoardCodeRead {
    std::optional<BoardCode> code;
    std::string error;
};
BoardCodeRead parse_board_code(std::string_view text);

} // namespace game::board
