// The play session without a scene: moves and refusals, undo, restart, the hint, the finished sandwich, replays.
#include <gtest/gtest.h>

#include "game/rules/generator.h"
#include "game/rules/play_session.h"
#include "game/rules/solver.h"

using namespace game::board;

namespace {
// Slice, slice, ingredient in a row: the smallest board of the first levels.
Position row_board() {
    Position p = layout_cells({"###"});
    p.cells[0].stack = {Kind::Slice};
    p.cells[1].stack = {Kind::Slice};
    p.cells[2].stack = {Kind::Item};
    return p;
}
using V = PlaySession::Verdict;
} // namespace

TEST(PlaySession, AnswersEachKindOfSwipeAndKeepsTheMovesMade) {
    PlaySession s;
    EXPECT_EQ(s.try_move(0, Dir::Right).why, PlaySession::Why::NoBoard) << "no board yet";
    s.begin({0, 7}, row_board());
    using W = PlaySession::Why;
    struct Case {
        int cell;
        Dir dir;
        V verdict;
        W why;
    };
    for (const Case& c : {Case{0, Dir::Left, V::Ignored, W::Edge}, Case{0, Dir::Up, V::Ignored, W::Edge},
                          Case{-1, Dir::Right, V::Ignored, W::NoStack}, Case{9, Dir::Right, V::Ignored, W::NoStack},
                          Case{0, Dir::Right, V::Refused, W::SliceOnSlice}, Case{1, Dir::Left, V::Refused, W::SliceOnSlice}}) {
        const auto answer = s.try_move(c.cell, c.dir);
        EXPECT_EQ(answer.verdict, c.verdict) << c.cell << " " << dir_name(c.dir);
        EXPECT_EQ(answer.why, c.why) << c.cell << " " << dir_name(c.dir) << ": " << why_text(answer.why);
    }
    EXPECT_TRUE(s.moves().empty()) << "refused and ignored swipes are not moves";
    const std::uint64_t before = s.version();
    const auto a = s.try_move(2, Dir::Left);
    ASSERT_EQ(a.verdict, V::Moved);
    EXPECT_EQ(a.applied.from, 2);
    EXPECT_EQ(a.applied.onto, 1);
    EXPECT_EQ(a.applied.count, 1);
    EXPECT_FALSE(a.sandwich);
    EXPECT_GT(s.version(), before);
    EXPECT_EQ(s.moves(), (std::vector<Move>{{2, 0, Dir::Left}}));
    EXPECT_EQ(s.try_move(2, Dir::Left).why, PlaySession::Why::NoStack) << "the cell a stack left stays empty";
    EXPECT_EQ(s.try_move(1, Dir::Right).why, PlaySession::Why::NothingThere) << "nor does a stack go onto it";
    EXPECT_EQ(a.why, PlaySession::Why::None);
    EXPECT_EQ(s.position().cells[1].stack, (std::vector<Kind>{Kind::Slice, Kind::Item}));
}

TEST(PlaySession, TheSandwichEndsPlayUndoAndRestartGoBack) {
    PlaySession s;
    s.begin({0, 7}, row_board());
    EXPECT_FALSE(s.undo()) << "nothing to undo";
    ASSERT_EQ(s.try_move(2, Dir::Left).verdict, V::Moved);
    const auto undone = s.undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->from, 2);
    EXPECT_TRUE(same_board(s.position(), s.start()));
    ASSERT_EQ(s.try_move(2, Dir::Left).verdict, V::Moved);
    const auto last = s.try_move(1, Dir::Left);
    ASSERT_EQ(last.verdict, V::Moved);
    EXPECT_TRUE(last.sandwich);
    EXPECT_TRUE(s.finished());
    EXPECT_FALSE(s.undo()) << "a finished sandwich is never undone";
    EXPECT_FALSE(s.hint());
    EXPECT_EQ(s.moves().size(), 2u);
    s.restart();
    EXPECT_FALSE(s.finished());
    EXPECT_TRUE(s.moves().empty());
    EXPECT_TRUE(same_board(s.position(), s.start()));
    EXPECT_EQ(s.code(), (BoardCode{0, 7}));
}

TEST(PlaySession, TheHintLeadsToTheSandwichAndADeadEndHasNoWay) {
    PlaySession s;
    s.begin({0, 7}, row_board());
    for (int step = 0; step < 4 && !s.finished(); ++step) {
        const auto hint = s.hint();
        ASSERT_TRUE(hint);
        ASSERT_EQ(s.try_move(*hint).verdict, V::Moved);
    }
    EXPECT_TRUE(s.finished());
    // The middle slice onto the ingredient leaves two stacks that are no longer neighbours.
    s.restart();
    ASSERT_EQ(s.try_move(1, Dir::Right).verdict, V::Moved);
    EXPECT_FALSE(s.hint()) << "no way from here";
}

TEST(PlaySession, StoredMovesReplayOnlyWhenEveryOneIsAMove) {
    PlaySession s;
    s.begin({0, 7}, row_board());
    EXPECT_TRUE(s.replay({{2, 0, Dir::Left}}));
    EXPECT_EQ(s.moves().size(), 1u);
    const std::vector<std::vector<Move>> bad = {
        {{0, 0, Dir::Right}},                                          // slice onto slice
        {{5, 5, Dir::Up}},                                             // no such cell
        {{2, 0, Dir::Left}, {2, 0, Dir::Left}},                        // from a cell already left
        {{2, 0, Dir::Left}, {1, 0, Dir::Left}, {0, 0, Dir::Right}},    // after the sandwich
    };
    for (const auto& moves : bad) {
        EXPECT_FALSE(s.replay(moves));
        EXPECT_TRUE(s.moves().empty());
        EXPECT_TRUE(same_board(s.position(), s.start()));
    }
}

namespace {
struct Lcg : Draw {
    std::uint64_t state = 12345;
    int range(int min, int max) override {
        if (max <= min) return min;
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return min + static_cast<int>((state >> 33) % static_cast<std::uint64_t>(max - min));
    }
};
// A board of six stacks and one of its solutions (five moves).
Position five_stacks(std::vector<Move>& solution) {
    Lcg draw;
    const Generated g = generate(2, 3, layout_cells({"###", "###"}), draw);
    const SolveResult sol = solve(g.position);
    EXPECT_TRUE(sol.solved);
    EXPECT_EQ(sol.moves.size(), 5u);
    solution = sol.moves;
    return g.position;
}
} // namespace

TEST(PlaySession, RedoPlaysTheUndoneMovesAgainUntilANewMoveIsMade) {
    std::vector<Move> sol;
    const Position p = five_stacks(sol);
    ASSERT_EQ(sol.size(), 5u);
    PlaySession s;
    s.begin({5, 3}, p);
    EXPECT_EQ(s.redo().verdict, V::Ignored) << "nothing undone yet";
    ASSERT_EQ(s.try_move(sol[0]).verdict, V::Moved);
    ASSERT_EQ(s.try_move(sol[1]).verdict, V::Moved);
    const Position two = s.position();
    ASSERT_TRUE(s.undo());
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(s.redo_moves().size(), 2u);
    EXPECT_EQ(s.played(), 2) << "undone moves were still played";
    ASSERT_EQ(s.redo().verdict, V::Moved);
    ASSERT_EQ(s.redo().verdict, V::Moved);
    EXPECT_TRUE(same_board(s.position(), two)) << "two redos bring back the position of two moves";
    EXPECT_EQ(s.moves(), (std::vector<Move>{sol[0], sol[1]}));
    EXPECT_TRUE(s.redo_moves().empty());
    EXPECT_EQ(s.played(), 4);

    // Making the next redo move by hand keeps the rest; any other move clears them.
    ASSERT_TRUE(s.undo());
    ASSERT_TRUE(s.undo());
    ASSERT_EQ(s.try_move(sol[0]).verdict, V::Moved);
    EXPECT_EQ(s.redo_moves(), (std::vector<Move>{sol[1]}));
    ASSERT_TRUE(s.undo());
    std::optional<Move> other;
    for (const Move& m : legal_moves(s.position()))
        if (!(m == sol[0])) other = m;
    ASSERT_TRUE(other);
    ASSERT_EQ(s.try_move(*other).verdict, V::Moved);
    EXPECT_TRUE(s.redo_moves().empty()) << "a new move clears what can be redone";
    EXPECT_EQ(s.redo().verdict, V::Ignored);

    // The finishing move can be redone; restart clears what can be redone and the moves played.
    s.restart();
    EXPECT_EQ(s.played(), 0);
    for (const Move& m : sol) ASSERT_EQ(s.try_move(m).verdict, V::Moved);
    EXPECT_TRUE(s.finished());
    s.restart();
    ASSERT_EQ(s.try_move(sol[0]).verdict, V::Moved);
    ASSERT_TRUE(s.undo());
    s.restart();
    EXPECT_TRUE(s.redo_moves().empty());
    for (const Move& m : sol) ASSERT_EQ(s.try_move(m).verdict, V::Moved);
    EXPECT_TRUE(s.finished());
    EXPECT_FALSE(s.undo()) << "the finished sandwich is never undone, so never redone";
    EXPECT_EQ(s.redo().verdict, V::Ignored);
}

TEST(PlaySession, StoredRedoMovesAndCountsComeBackOnlyWhenTheyPlay) {
    std::vector<Move> sol;
    const Position p = five_stacks(sol);
    ASSERT_EQ(sol.size(), 5u);
    PlaySession s;
    s.begin({5, 3}, p);
    ASSERT_TRUE(s.replay({sol[0]}));
    s.restore_counts({sol[4], sol[3], sol[2], sol[1]}, 9, 2);
    EXPECT_EQ(s.redo_moves().size(), 4u) << "the rest of the solution plays in turn from here";
    EXPECT_EQ(s.played(), 9);
    EXPECT_EQ(s.hints_used(), 2);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(s.redo().verdict, V::Moved);
    EXPECT_TRUE(s.finished());

    s.begin({5, 3}, p);
    ASSERT_TRUE(s.replay({sol[0]}));
    s.restore_counts({sol[0]}, -4, -1); // from a cell already left, and counts no board has
    EXPECT_TRUE(s.redo_moves().empty());
    EXPECT_EQ(s.played(), 1) << "never fewer than the moves on the board";
    EXPECT_EQ(s.hints_used(), 0);
}

namespace game::board {
// Reaches the position as only a fault could: the model then refuses the undo.
struct PlaySessionTestAccess {
    static Position& position(PlaySession& s) { return s.position_; }
};
} // namespace game::board

TEST(PlaySession, AnUndoTheModelRefusesLeavesTheSessionAsItWasAndSaysWhy) {
    PlaySession s;
    s.begin({0, 7}, row_board());
    ASSERT_EQ(s.try_move(2, Dir::Left).verdict, V::Moved);
    // The stack the move built is gone: the last move is not on the board any more.
    PlaySessionTestAccess::position(s).cells[1].stack = {Kind::Slice};
    const Position before = s.position();
    const std::uint64_t version = s.version();
    std::string why;
    EXPECT_FALSE(s.undo(&why));
    EXPECT_NE(why.find("move 1"), std::string::npos) << why;
    EXPECT_EQ(s.moves().size(), 1u) << "the move is still the session's";
    EXPECT_EQ(s.history().size(), 1u);
    EXPECT_TRUE(same_board(s.position(), before));
    EXPECT_EQ(s.version(), version);
}

// Whoever keeps the board hears of every change, once for each; a copy of the session tells no one.
TEST(PlaySession, ItsKeeperHearsOfEveryChangeAndACopyTellsNoOne) {
    std::vector<PlaySession::Change> heard;
    PlaySession s;
    s.keep_with([&](const PlaySession&, PlaySession::Change c) { heard.push_back(c); });
    s.deal({0, 7}, 60.0f);
    EXPECT_TRUE(heard.empty()) << "a dealt board is not laid yet";
    EXPECT_TRUE(s.dealt());
    EXPECT_FALSE(s.active());
    EXPECT_EQ(s.try_move(2, Dir::Left).verdict, V::Ignored);
    EXPECT_TRUE(s.lay(row_board()));
    EXPECT_EQ(s.try_move(0, Dir::Right).verdict, V::Refused);
    ASSERT_EQ(s.try_move(2, Dir::Left).verdict, V::Moved);
    ASSERT_TRUE(s.undo());
    s.set_time_left(42.5f);
    s.set_time_left(42.5f); // no change
    EXPECT_TRUE(s.replay({{2, 0, Dir::Left}}));
    s.restart();
    using C = PlaySession::Change;
    EXPECT_EQ(heard, (std::vector<C>{C::Board, C::Board, C::Board, C::Clock, C::Board, C::Board}));
    PlaySession copy = s;
    ASSERT_EQ(copy.try_move(2, Dir::Left).verdict, V::Moved);
    s = copy; // takes the value, keeps its own keeper
    EXPECT_EQ(heard.size(), 6u);
    s.restart();
    EXPECT_EQ(heard.size(), 7u);
}

// A timed board: its clock is its own, a board out of time takes no move, the clock stands still once the sandwich
// is done, and a board taken up keeps the time it had left or starts afresh with a full clock, never the old
// position with a new clock.
TEST(PlaySession, ATimedBoardKeepsItsClockWithItsPosition) {
    PlaySession s;
    s.begin({0, 7}, row_board(), 60.0f);
    EXPECT_TRUE(s.timed());
    EXPECT_EQ(s.time_left(), 60.0f);
    s.set_time_left(99.0f);
    EXPECT_EQ(s.time_left(), 60.0f) << "never more than the full clock";
    s.set_time_left(0.0f);
    EXPECT_EQ(s.try_move(2, Dir::Left).verdict, V::Ignored) << "no time left";
    s.restart();
    EXPECT_EQ(s.time_left(), 60.0f) << "from its start with a full clock";
    ASSERT_EQ(s.try_move(2, Dir::Left).verdict, V::Moved);
    ASSERT_TRUE(s.try_move(1, Dir::Left).sandwich);
    s.set_time_left(10.0f);
    EXPECT_EQ(s.time_left(), 60.0f) << "the clock stands still at the finished sandwich";

    struct Case {
        const char* what;
        PlaySession::TakenUp taken;
        bool replays;
        std::size_t moves;
        float time_left;
    };
    const Case cases[] = {
        {"the time it had left", {{{2, 0, Dir::Left}}, 20.0f}, true, 1, 20.0f},
        {"no time left: afresh", {{{2, 0, Dir::Left}}, 0.0f}, true, 0, 60.0f},
        {"no clock kept: afresh", {{{2, 0, Dir::Left}}, std::nullopt}, true, 0, 60.0f},
        {"moves that do not replay: afresh", {{{0, 0, Dir::Right}}, 20.0f}, false, 0, 60.0f},
        {"more time than the clock", {{{2, 0, Dir::Left}}, 500.0f}, true, 1, 60.0f},
    };
    for (const Case& c : cases) {
        PlaySession t;
        t.deal({0, 7}, 60.0f, c.taken);
        EXPECT_EQ(t.lay(row_board()), c.replays) << c.what;
        EXPECT_EQ(t.moves().size(), c.moves) << c.what;
        EXPECT_EQ(t.time_left(), c.time_left) << c.what;
    }
    PlaySession classic;
    classic.deal({0, 7}, std::nullopt, {{{2, 0, Dir::Left}}, std::nullopt});
    EXPECT_TRUE(classic.lay(row_board()));
    EXPECT_FALSE(classic.timed());
    EXPECT_EQ(classic.moves().size(), 1u) << "a classic board needs no clock";
}
