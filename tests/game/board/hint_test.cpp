// The hint never lies: on positions reached by random legal moves from real boards of every band, following
// hints always finishes the sandwich, and "no way" comes exactly when a plain search finds no finish either.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/random.h"
#include "game/board/graph_creation.h"
#include "game/board/board_reader.h"
#include "game/rules/solver.h"
#include "tools/lab_session.h"

namespace game::board {
namespace {

// Every move order, no memo: the rules as they stand. Only used on positions with few stacks.
bool finishes(Position& p) {
    if (p.stack_count() == 1) {
        for (int c = 0; c < static_cast<int>(p.cells.size()); ++c)
            if (!p.cells[static_cast<std::size_t>(c)].stack.empty()) return is_sandwich(p, c);
    }
    for (int c = 0; c < static_cast<int>(p.cells.size()); ++c)
        for (Dir d : k_dirs) {
            const auto applied = apply(p, c, d);
            if (!applied) continue;
            const bool found = finishes(p);
            undo(p, *applied);
            if (found) return true;
        }
    return false;
}

TEST(Hint, FollowingHintsFinishesAndNoWayMeansNoWay) {
    engine::Log::set_stderr_enabled(false);
    const int levels[] = {0, 5, 10, 15, 26, 37, 50, 80, 100, 125, 140, 160, 180, 200, 260};
    engine::Random dice;
    dice.seed(7321);
    int followed = 0, no_way = 0, checked_by_brute_force = 0, finished = 0;
    for (int round = 0; round < 1000; ++round) {
        const int level = levels[round % std::size(levels)];
        const auto seed = static_cast<std::uint64_t>(1 + round / static_cast<int>(std::size(levels)));
        Position position;
        {
            lab::SessionOptions o;
            o.level = level;
            o.seed = seed;
            lab::Session s(o);
            position = read_board(*s.generator());
        }
        // A random number of random legal moves, possibly into a dead end.
        for (int steps = dice.range(0, position.stack_count()); steps > 0; --steps) {
            const std::vector<Move> legal = legal_moves(position);
            if (legal.empty()) break;
            ASSERT_TRUE(apply(position, legal[static_cast<std::size_t>(dice.range(0, static_cast<int>(legal.size())))]));
        }
        SCOPED_TRACE("level " + std::to_string(level) + " seed " + std::to_string(seed) + " round " + std::to_string(round));
        if (position.stack_count() == 1 && solve(position).solved) {
            ++finished;  // the sandwich is ready: the game offers no hint there
            continue;
        }
        const std::optional<Move> hint = next_move(position);
        if (hint) {
            ++followed;
            Position play = position;
            std::optional<Move> next = hint;
            int last_target = -1;
            for (int guard = 0; next && guard < 64; ++guard) {
                const int cell = play.find_cell(next->col, next->row);
                ASSERT_TRUE(can_move(play, cell, next->dir)) << "the hint names a move the rules refuse";
                last_target = apply(play, cell, next->dir)->onto;
                next = play.stack_count() > 1 ? next_move(play) : std::nullopt;
                if (play.stack_count() > 1) {
                    ASSERT_TRUE(next.has_value()) << "a hint led into a dead end";
                }
            }
            EXPECT_EQ(play.stack_count(), 1);
            EXPECT_TRUE(is_sandwich(play, last_target));
        } else {
            ++no_way;
            if (position.stack_count() <= 8) {
                ++checked_by_brute_force;
                EXPECT_FALSE(finishes(position)) << "no way shown, yet the position can be finished";
            } else {
                EXPECT_FALSE(detail::solve_wide_key(position).solved);
            }
        }
    }
    engine::Log::set_stderr_enabled(true);
    // Both answers must really have been given for the agreement to mean anything.
    EXPECT_GT(followed, 200);
    EXPECT_GT(no_way, 100);
    EXPECT_GT(checked_by_brute_force, 50);
    EXPECT_LT(finished, 100);
}

} // namespace
} // namespace game::board
