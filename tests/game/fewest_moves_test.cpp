// The fewest moves the solver gives, held to a plain breadth-first search over whole positions written here.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "game/rules/level_rules.h"
#include "game/rules/play_session.h"
#include "game/rules/solver.h"
#include "game/scenes/board_layouts.h"

using namespace game::board;

namespace {

using Key = std::string;
// Each cell's stack, bottom first, 's' and 'i', cells apart by '|'.
Key key_of(const Position& p) {
    Key k;
    for (const Cell& c : p.cells) {
        for (Kind kind : c.stack) k += kind == Kind::Slice ? 's' : 'i';
        k += '|';
    }
    return k;
}
bool done(const Position& p) {
    for (std::size_t i = 0; i < p.cells.size(); ++i)
        if (is_sandwich(p, static_cast<int>(i))) return true;
    return false;
}

// Every position one move from the last level, level by level, until one holds the sandwich: its depth is the
// fewest moves. Positions are whole stacks, compared in full; none when no level reaches the sandwich, and
// none with `too_big` set when a level grows past `limit` positions.
std::optional<int> breadth_first_fewest(const Position& start, bool* too_big = nullptr, std::size_t limit = 20'000) {
    if (done(start)) return 0;
    std::vector<Position> level{start};
    std::unordered_set<Key> seen{key_of(start)};
    for (int depth = 1; !level.empty(); ++depth) {
        std::vector<Position> next;
        for (const Position& p : level)
            for (const Move& m : legal_moves(p)) {
                Position q = p;
                apply(q, m);
                if (done(q)) return depth;
                if (seen.insert(key_of(q)).second) next.push_back(std::move(q));
                if (next.size() > limit) {
                    if (too_big) *too_big = true;
                    return std::nullopt;
                }
            }
        level = std::move(next);
    }
    return std::nullopt;
}

// For the boards too big to walk level by level: depth first over whole positions, each failed position kept so
// it is walked once; the depth of the first finish found.
std::optional<int> depth_first_finish(Position& p, std::unordered_set<Key>& failed, int depth = 0) {
    if (done(p)) return depth;
    if (failed.count(key_of(p))) return std::nullopt;
    for (const Move& m : legal_moves(p)) {
        Position q = p;
        apply(q, m);
        if (const auto found = depth_first_finish(q, failed, depth + 1)) return found;
    }
    failed.insert(key_of(p));
    return std::nullopt;
}

} // namespace

TEST(FewestMoves, AgreeWithABreadthFirstSearchOnBoardsOfEveryBand) {
    int breadth_first = 0;
    for (int band = 0; band < band_count(); ++band) {
        const int first = band_first_level(band);
        for (std::uint64_t seed : {1ull, 77ull}) {
            const auto board = game::board_of_code({first, seed});
            ASSERT_TRUE(board) << "band " << band;
            const Position& start = board->board.position;
            const auto fewest = fewest_moves(start);
            ASSERT_TRUE(fewest) << "every board the game deals can be finished";
            bool too_big = false;
            auto other = breadth_first_fewest(start, &too_big);
            if (too_big) {
                Position walk = start;
                std::unordered_set<Key> failed;
                other = depth_first_finish(walk, failed);
            } else {
                ++breadth_first;
            }
            EXPECT_EQ(fewest, other) << format_board_code({first, seed});
            EXPECT_EQ(*fewest, start.stack_count() - 1) << "every move joins two stacks";
            EXPECT_EQ(fewest_moves({first, seed}, start), fewest) << "the cached answer is the same";
        }
    }
    EXPECT_GE(breadth_first, band_count()) << "most boards are walked level by level";
}

TEST(FewestMoves, AStuckBoardHasNoneAndTheCacheTellsBoardsApart) {
    Position stuck = layout_cells({"##"});
    stuck.cells[0].stack = {Kind::Slice};
    stuck.cells[1].stack = {Kind::Slice};
    EXPECT_FALSE(fewest_moves(stuck));
    EXPECT_FALSE(breadth_first_fewest(stuck));
    Position row = layout_cells({"###"});
    row.cells[0].stack = {Kind::Slice};
    row.cells[1].stack = {Kind::Slice};
    row.cells[2].stack = {Kind::Item};
    // The same code for two boards (a tool's own board): each gets its own answer.
    EXPECT_FALSE(fewest_moves({0, 1}, stuck));
    EXPECT_EQ(fewest_moves({0, 1}, row), 2);
    EXPECT_EQ(breadth_first_fewest(row), 2);
}
