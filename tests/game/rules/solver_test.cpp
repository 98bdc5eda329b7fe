// The rules model and its solver: the move rules on a plain position, undo, known verdicts, and the memoised
// search held against a plain brute force on random small boards.
#include "game/rules/solver.h"

#include "engine/random.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace game::board {
namespace {

constexpr Kind S = Kind::Slice;
constexpr Kind I = Kind::Item;

std::vector<Kind> kinds(std::string_view text) {
    std::vector<Kind> out;
    for (char c : text) out.push_back(c == 'S' ? S : I);
    return out;
}

// Rows of 'S' / 'I' (one piece each) and '.' for no cell; grid neighbours are linked both ways.
Position grid(const std::vector<std::string>& rows) {
    Position board;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(rows[static_cast<std::size_t>(r)].size()); ++c) {
            const char at = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            if (at == '.') continue;
            Cell cell;
            cell.col = c;
            cell.row = r;
            cell.stack = kinds(std::string(1, at));
            board.cells.push_back(cell);
        }
    for (Cell& cell : board.cells) {
        cell.link[static_cast<std::size_t>(Dir::Up)] = board.find_cell(cell.col, cell.row - 1);
        cell.link[static_cast<std::size_t>(Dir::Right)] = board.find_cell(cell.col + 1, cell.row);
        cell.link[static_cast<std::size_t>(Dir::Down)] = board.find_cell(cell.col, cell.row + 1);
        cell.link[static_cast<std::size_t>(Dir::Left)] = board.find_cell(cell.col - 1, cell.row);
    }
    return board;
}

int occupied(const Position& board) {
    int count = 0;
    for (const Cell& cell : board.cells) count += cell.stack.empty() ? 0 : 1;
    return count;
}

// Plays the moves with the board's own rules; every one must be legal and the last must finish the level.
void expect_replays(Position board, const std::vector<Move>& moves) {
    ASSERT_EQ(static_cast<int>(moves.size()), occupied(board) - 1);
    int last_target = -1;
    for (const Move& move : moves) {
        const int cell = board.find_cell(move.col, move.row);
        ASSERT_GE(cell, 0);
        last_target = board.cells[static_cast<std::size_t>(cell)].link[static_cast<std::size_t>(move.dir)];
        ASSERT_TRUE(apply(board, cell, move.dir).has_value()) << move.col << "," << move.row << " " << dir_name(move.dir);
    }
    EXPECT_TRUE(is_sandwich(board, last_target));
}

// Every legal move order, no memo and no pruning: slow, but plainly the board's own rules.
bool brute_force(Position& board) {
    for (int cell = 0; cell < static_cast<int>(board.cells.size()); ++cell)
        for (int d = 0; d < 4; ++d) {
            const auto dir = static_cast<Dir>(d);
            if (!can_move(board, cell, dir)) continue;
            const int target = board.cells[static_cast<std::size_t>(cell)].to(dir);
            const std::vector<Kind> from_before = board.cells[static_cast<std::size_t>(cell)].stack;
            const std::vector<Kind> onto_before = board.cells[static_cast<std::size_t>(target)].stack;
            const std::optional<Applied> applied = apply(board, cell, dir);
            EXPECT_TRUE(applied.has_value());
            if (!applied) return false;
            const bool found = is_sandwich(board, target) || brute_force(board);
            // Undo must give back exactly the stacks from before, on every branch of the search.
            undo(board, *applied);
            EXPECT_EQ(board.cells[static_cast<std::size_t>(cell)].stack, from_before);
            EXPECT_EQ(board.cells[static_cast<std::size_t>(target)].stack, onto_before);
            if (found) return true;
        }
    return false;
}

bool brute_force(const Position& board) {
    Position scratch = board;
    return brute_force(scratch);
}

TEST(BoardModelWords, DirectionsAndTagsRoundTrip) {
    for (Dir dir : k_dirs) EXPECT_EQ(parse_dir(dir_name(dir)), dir);
    EXPECT_STREQ(dir_name(Dir::Left), "left");
    for (const char* bad : {"Up", "", "l", "left ", "upward"}) EXPECT_FALSE(parse_dir(bad).has_value()) << bad;
    for (Kind kind : {S, I}) EXPECT_EQ(kind_of_tag(tag_of(kind)), kind);
    for (const char* other : {"Q1", "", "slice", "Untagged"}) EXPECT_FALSE(is_piece_tag(other)) << other;
}

// Undo of a move that is not the last one (or not a move at all) must leave the position alone.
TEST(BoardModelUndo, IgnoresRecordsThatDoNotFit) {
    Position board = grid({"SII"});
    const std::optional<Applied> first = apply(board, 2, Dir::Left);
    ASSERT_TRUE(first.has_value());
    const Position after = board;
    for (const Applied& bad : {Applied{}, Applied{2, 1, 5}, Applied{0, 1, 1}, Applied{2, 9, 1}, Applied{2, 1, 0}}) {
        undo(board, bad);
        EXPECT_EQ(board.cells[0].stack, after.cells[0].stack);
        EXPECT_EQ(board.cells[1].stack, after.cells[1].stack);
        EXPECT_EQ(board.cells[2].stack, after.cells[2].stack);
    }
    undo(board, *first);
    EXPECT_EQ(board.cells[1].stack, kinds("I"));
    EXPECT_EQ(board.cells[2].stack, kinds("I"));
    EXPECT_EQ(legal_moves(board).size(), 4u);  // every neighbour pair either way: no two slices touch
}

TEST(SolverRules, MoveFlipsTheStackOntoTheTarget) {
    struct Case {
        const char* moving;
        const char* target;
        bool legal;
        const char* result;  // the target's stack afterwards, bottom first
    };
    const Case cases[] = {
        {"SII", "S", true, "SIIS"},  // flipped: the moving bottom slice ends on top
        {"IIS", "I", true, "ISII"},
        {"SI", "I", true, "IIS"},
        {"I", "S", true, "SI"},
        {"S", "I", true, "IS"},
        {"IS", "IS", false, "IS"},  // slice face down onto a slice
        {"S", "S", false, "S"},
        {"SIS", "ISIS", false, "ISIS"},
    };
    for (const Case& c : cases) {
        Position board = grid({"II"});
        board.cells[0].stack = kinds(c.target);
        board.cells[1].stack = kinds(c.moving);
        const Position before = board;
        SCOPED_TRACE(std::string(c.moving) + " onto " + c.target);
        EXPECT_EQ(can_move(board, 1, Dir::Left), c.legal);
        const std::optional<Applied> applied = apply(board, 1, Dir::Left);
        EXPECT_EQ(applied.has_value(), c.legal);
        EXPECT_EQ(board.cells[0].stack, kinds(c.result));
        EXPECT_EQ(board.cells[1].stack.empty(), c.legal);
        if (!c.legal) {
            EXPECT_EQ(board.cells[1].stack, before.cells[1].stack);
        }
        EXPECT_EQ(board.total_items(), before.total_items());
        if (applied) {
            EXPECT_EQ(applied->count, static_cast<int>(before.cells[1].stack.size()));
            undo(board, *applied);
            EXPECT_EQ(board.cells[0].stack, before.cells[0].stack);
            EXPECT_EQ(board.cells[1].stack, before.cells[1].stack);
        }
    }
}

TEST(SolverRules, EmptiedCellsAndMissingLinksAreDeadEnds) {
    // S I I in a row: once the middle moves away, the ends are linked only to an empty cell.
    Position board = grid({"SII"});
    EXPECT_FALSE(can_move(board, 0, Dir::Up));    // no link at all
    EXPECT_FALSE(can_move(board, 0, Dir::Left));  // off the board
    ASSERT_TRUE(apply(board, 1, Dir::Right).has_value());
    EXPECT_FALSE(can_move(board, 0, Dir::Right));  // onto the emptied cell
    EXPECT_FALSE(can_move(board, 2, Dir::Left));
    EXPECT_FALSE(can_move(board, 1, Dir::Left));  // from the emptied cell
    EXPECT_FALSE(apply(board, 0, Dir::Right).has_value());
    EXPECT_EQ(board.cells[2].stack, kinds("II"));
    EXPECT_EQ(board.cells[0].stack, kinds("S"));
    EXPECT_FALSE(can_move(board, -1, Dir::Up));
    EXPECT_FALSE(can_move(board, 7, Dir::Up));
}

TEST(SolverRules, SolvedStackNeedsEveryPieceAndSliceEnds) {
    Position board = grid({"SSI"});
    EXPECT_FALSE(is_sandwich(board, 0));  // slice at both ends, but not every piece
    ASSERT_TRUE(apply(board, 2, Dir::Left).has_value());
    ASSERT_TRUE(apply(board, 1, Dir::Left).has_value());
    EXPECT_EQ(board.cells[0].stack, kinds("SIS"));
    EXPECT_TRUE(is_sandwich(board, 0));
    EXPECT_FALSE(is_sandwich(board, 1));

    // All pieces in one stack is not enough: both ends must be slices.
    Position item_top = grid({"SI"});
    ASSERT_TRUE(apply(item_top, 1, Dir::Left).has_value());
    EXPECT_FALSE(is_sandwich(item_top, 0));
    Position item_bottom = grid({"IS"});
    ASSERT_TRUE(apply(item_bottom, 1, Dir::Left).has_value());
    EXPECT_FALSE(is_sandwich(item_bottom, 0));
}

TEST(SolverSearch, SliceSliceItemLine) {
    const Position board = grid({"SSI"});
    const SolveResult result = solve(board);
    ASSERT_TRUE(result.solved);
    EXPECT_EQ(result.moves.size(), 2u);
    expect_replays(board, result.moves);

    // Putting the middle slice onto the item leaves two stacks that no link joins.
    Position dead = board;
    ASSERT_TRUE(apply(dead, 1, Dir::Right).has_value());
    const SolveResult lost = solve(dead);
    EXPECT_FALSE(lost.solved);
    EXPECT_TRUE(lost.stats.exhaustive);
    EXPECT_FALSE(brute_force(dead));
}

TEST(SolverSearch, KnownUnsolvableBoards) {
    const std::vector<std::vector<std::string>> boards = {
        {"SS"},           // slice onto slice either way
        {"SI"},           // a slice ends up at only one end
        {"ISI"},          // one slice only
        {"SSS"},          // nothing may move
        {"SI", "IS"},     // the last mover and the final cell both need a slice bottom, but these two never touch
        {"S.S", "I.I"},   // two groups that no link joins
        {"SIIIIIIIIS"},   // a line rolls its pile from one end, so an item ends up on top
    };
    for (const auto& rows : boards) {
        const Position board = grid(rows);
        SCOPED_TRACE(rows[0]);
        const SolveResult result = solve(board);
        EXPECT_FALSE(result.solved);
        EXPECT_TRUE(result.stats.exhaustive);
        EXPECT_TRUE(result.moves.empty());
        EXPECT_FALSE(brute_force(board));
    }
}

TEST(SolverSearch, AlreadySingleStack) {
    Position board = grid({"SIS"});
    board.cells[0].stack = kinds("SIIS");
    board.cells[1].stack.clear();
    board.cells[2].stack.clear();
    EXPECT_TRUE(solve(board).solved);
    EXPECT_TRUE(solve(board).moves.empty());
    board.cells[0].stack = kinds("SIIII");
    EXPECT_FALSE(solve(board).solved);
    EXPECT_FALSE(solve(Position{}).solved);
}

// Boards past 21 occupied cells take the exact wide key; a line keeps the search small.
TEST(SolverSearch, LongLinesUseTheWideKey) {
    const std::string items(22, 'I');
    const Position open = grid({items + "SS"});
    const SolveResult solved = solve(open);
    ASSERT_TRUE(solved.solved);
    EXPECT_EQ(solved.moves.size(), 23u);
    expect_replays(open, solved.moves);

    const SolveResult lost = solve(grid({"S" + items + "S"}));
    EXPECT_FALSE(lost.solved);
    EXPECT_TRUE(lost.stats.exhaustive);
}

TEST(SolverSearch, BudgetCutsTheSearchShort) {
    const Position board = grid({"SIISI", "IISIS", "SIIIS"});
    const SolveResult full = solve(board);
    ASSERT_GT(full.stats.states_visited, 10u);
    const SolveResult cut = solve(board, 5);
    EXPECT_FALSE(cut.stats.exhaustive);
    EXPECT_FALSE(cut.solved);
    EXPECT_LE(cut.stats.states_visited, 5u);
}

// A random connected group of cells on a small grid, with random pieces; some links are cut one way or both,
// so one-way links are covered too.
Position random_board(engine::Random& rng, int cells) {
    const int width = 4;
    const int height = 3;
    std::vector<int> filled;
    std::vector<bool> taken(static_cast<std::size_t>(width * height), false);
    const int first = rng.range(0, width * height);
    filled.push_back(first);
    taken[static_cast<std::size_t>(first)] = true;
    while (static_cast<int>(filled.size()) < cells) {
        std::vector<int> frontier;
        for (int at : filled) {
            const int c = at % width;
            const int r = at / width;
            const int near[4][2] = {{c, r - 1}, {c + 1, r}, {c, r + 1}, {c - 1, r}};
            for (const auto& n : near) {
                if (n[0] < 0 || n[0] >= width || n[1] < 0 || n[1] >= height) continue;
                const int index = n[1] * width + n[0];
                if (!taken[static_cast<std::size_t>(index)]) frontier.push_back(index);
            }
        }
        const int pick = frontier[static_cast<std::size_t>(rng.range(0, static_cast<int>(frontier.size())))];
        taken[static_cast<std::size_t>(pick)] = true;
        filled.push_back(pick);
    }
    std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
    for (int at : filled)
        rows[static_cast<std::size_t>(at / width)][static_cast<std::size_t>(at % width)] = rng.range(0, 100) < 45 ? 'S' : 'I';
    Position board = grid(rows);
    for (Cell& cell : board.cells)
        for (int& link : cell.link)
            if (link >= 0 && rng.range(0, 100) < 8) link = -1;
    // Part-played positions: an emptied cell, and a stack whose ends differ.
    if (cells > 3 && rng.range(0, 100) < 15)
        board.cells[static_cast<std::size_t>(rng.range(0, cells))].stack.clear();
    if (rng.range(0, 100) < 20) {
        std::vector<Kind>& stack = board.cells[static_cast<std::size_t>(rng.range(0, cells))].stack;
        for (int extra = rng.range(1, 3); extra > 0; --extra) stack.push_back(rng.range(0, 2) == 0 ? S : I);
    }
    return board;
}

TEST(SolverSearch, AgreesWithBruteForceOnRandomSmallBoards) {
    engine::Random rng;
    rng.seed(20240611);
    int solvable = 0;
    int unsolvable = 0;
    for (int round = 0; round < 1500; ++round) {
        const Position board = random_board(rng, 2 + round % 7);
        const bool expected = brute_force(board);
        const SolveResult narrow = solve(board);
        const SolveResult wide = detail::solve_wide_key(board);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(narrow.solved, expected);
        ASSERT_EQ(wide.solved, expected);
        EXPECT_TRUE(narrow.stats.exhaustive);
        if (expected) {
            ++solvable;
            expect_replays(board, narrow.moves);
            expect_replays(board, wide.moves);
        } else {
            ++unsolvable;
        }
        // Same order of search, so the keying must not change what is found or how much is explored.
        EXPECT_EQ(narrow.moves, wide.moves);
        EXPECT_EQ(narrow.stats.states_visited, wide.stats.states_visited);
    }
    // Both verdicts must actually have been exercised for the agreement to mean anything.
    EXPECT_GT(solvable, 100);
    EXPECT_GT(unsolvable, 100);
}

}  // namespace
}  // namespace game::board
