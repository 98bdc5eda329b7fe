// Writing and reading board codes.
#include "game/rules/board_code.h"

#include <charconv>

namespace game::board {

// Turns a board into its short text code and back. The stored level counts from 0 and the text
// from 1, so formatting adds one and parsing takes it off: index 11 with seed 3 is "12-3". Parsing
// checks the form before the values and stops at the first failure, with `error` filled and `code`
// left empty.
std::string format_board_code(const BoardCode& code) {
    return std::to_string(static_cast<long long>(code.level) + 1) + "-" + std::to_string(code.seed);
}

BoardCodeRead parse_board_code(std::string_view text) {
    BoardCodeRead out;
    if (text.empty()) return out.error = "Type a board code, like 12-3", out;
    for (char c : text)
        if ((c < '0' || c > '9') && c != '-') return out.error = "Only digits and one dash, like 12-3", out;
    const auto dash = text.find('-');
    if (dash == std::string_view::npos || text.find('-', dash + 1) != std::string_view::npos || dash == 0 ||
        dash + 1 == text.size())
        return out.error = "A level, one dash and a seed, like 12-3", out;
    const std::string_view level_text = text.substr(0, dash), seed_text = text.substr(dash + 1);
    std::uint64_t level = 0, seed = 0;
    auto level_read = std::from_chars(level_text.data(), level_text.data() + level_text.size(), level);
    // The range is checked while the level is still 64 bits wide, so the cast to int below cannot
    // overflow.
    if (level_read.ec != std::errc() || level < 1 || level > static_cast<std::uint64_t>(k_max_level) + 1)
        return out.error = "Levels go from 1 to " + std::to_string(k_max_level + 1), out;
    auto seed_read = std::from_chars(seed_text.data(), seed_text.data() + seed_text.size(), seed);
    if (seed_read.ec != std::errc()) return out.error = "That seed is too large", out;
    out.code = BoardCode{static_cast<int>(level - 1), seed};
    return out;
}

} // namespace game::board
