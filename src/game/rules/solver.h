// The exhaustive solver: finds a move order that finishes the sandwich, or proves there is none.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game/rules/board_model.h"

namespace game::board {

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
SolveResult solve(const Position& board, std::uint64_t max_states = 0);

// The hint: the first move of a solution from here, or none when the position cannot be finished.
std::optional<Move> next_move(const Position& position);

// The fewest moves that finish the board from here; none when it cannot be finished. Every move empties one
// cell onto another and the sandwich is the one stack left, so every finish takes exactly one move fewer than
// there are stacks: the search proves that a finish exists, and its length is then the fewest.
std::optional<int> fewest_moves(const Position& position);

namespace detail {
// The same search with the exact wide key and neighbour lists that the largest boards need, whatever the
// board's size, so the tests can hold both ways of bookkeeping to the same verdicts.
SolveResult solve_wide_key(const Position& board, std::uint64_t max_states = 0);
}  // namespace detail

}  // namespace game::board
