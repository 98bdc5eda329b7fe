// Headless lab solver: a plain board model with the move rules, and an exhaustive search for a solution.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lab {

enum class Kind : std::uint8_t { Slice, Item };
enum class Dir : std::uint8_t { Up, Right, Down, Left };

// "up", "right", "down", "left"; parse_dir accepts exactly those words.
const char* dir_name(Dir dir);
std::optional<Dir> parse_dir(std::string_view text);

struct PlainCell {
    int col = 0;
    int row = 0;
    // Index into PlainBoard::cells for each direction, in Dir order; -1 where there is no link.
    std::array<int, 4> link{-1, -1, -1, -1};
    // Bottom piece first. An empty stack is a cell that has been moved away and can never be used again.
    std::vector<Kind> stack;
};

struct PlainBoard {
    std::vector<PlainCell> cells;

    int total_items() const;
    int find_cell(int col, int row) const;  // -1 if no cell sits there
    // Source non-empty, link set, target non-empty, and not a slice landing on a slice.
    bool can_move(int cell, Dir dir) const;
    // The target becomes target + reversed(source) and the source is emptied; false (nothing changed) if refused.
    bool apply(int cell, Dir dir);
    // The stack holds every piece of the board, with a slice at its bottom and one at its top.
    bool is_solved_stack(int cell) const;
};

// A move names the cell whose stack is picked up, and the direction it is flipped towards.
struct Move {
    int col = 0;
    int row = 0;
    Dir dir = Dir::Up;
    bool operator==(const Move&) const = default;
};

struct SolveStats {
    std::uint64_t states_visited = 0;  // distinct positions expanded (memo hits and pruned positions not counted)
    bool exhaustive = true;            // false only when a state budget cut the search short
};

struct SolveResult {
    bool solved = false;  // false with stats.exhaustive == true means proven unsolvable
    std::vector<Move> moves;
    SolveStats stats;
};

// Depth-first search over every move order, memoising failed positions. A board that is already down to a
// single solved stack counts as solved with no moves. max_states == 0 means no budget.
SolveResult solve(const PlainBoard& board, std::uint64_t max_states = 0);

namespace detail {
// The same search with the exact wide key and neighbour lists that the largest boards need, whatever the
// board's size, so the tests can hold both ways of bookkeeping to the same verdicts.
SolveResult solve_wide_key(const PlainBoard& board, std::uint64_t max_states = 0);
}  // namespace detail

}  // namespace lab
