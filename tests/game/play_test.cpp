// Play on the real headless scene: swipes and their threshold, refusals, jumping moves, undo, eating.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/ui.h"

#include <functional>
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "game/board/graph_information.h"
#include "game/board/graph_creation.h"
#include "game/level/level_manager.h"
#include "game/play/sandwich_behavior.h"
#include "game/state/game_manager.h"
#include "sdk/vibration/vibration.h"
#include "game/rules/play_session.h"
#include "game/rules/solver.h"
#include "tools/lab_checks.h"
#include "tools/lab_drive.h"
#include "tools/lab_play.h"

using namespace lab;
using namespace game::board;
using game::GraphInformation;
using game::Sandwich_Behavior;

namespace {

// Holds one running game and the driver that plays it. A test calls open() before anything else,
// since until then all three pointers are null, and may call it again for another board.
struct PlayFixture : ::testing::Test {
    std::unique_ptr<Session> s;
    // Declared after the session it is built on, so it is destroyed first.
    std::unique_ptr<Driver> d;
    // Not owned: it points into the scene of the current session and is stale once open() replaces
    // that session.
    Sandwich_Behavior* play = nullptr;

    // Starts level `level` on the board that `seed` gives, replacing any earlier game. A failed
    // ASSERT in here returns from this function only, and the test body goes on.
    void open(int level, std::uint64_t seed) {
        // The driver goes before the session it refers to, and the old session goes before the
        // next is built, so two sessions never exist at once.
        d.reset();
        s.reset();
        SessionOptions o;
        o.level = level;
        o.seed = seed;
        s = std::make_unique<Session>(o);
        d = std::make_unique<Driver>(*s);
        auto v = s->engine().find_objects_of_type<Sandwich_Behavior>();
        ASSERT_EQ(v.size(), 1u);
        play = v.front();
        // A player closes the tutorial first: while it is up it holds the pointer.
        if (auto lm = game::levelManager::Instance; lm && lm->Tutorial_Panel && lm->Tutorial_Panel->active_self()) {
            // One frame after the click lets the panel's closing take effect before a test presses
            // anything.
            ASSERT_TRUE(d->click("levelManager.Tutorial_Ok()"));
            frames(1);
        }
        d->dump(); // forget what start-up logged and played
    }
    void frames(int n) { s->app().frames(n); }
    // The first legal (or first refused, when `legal` is false) move on the board.
    std::optional<Move> find_move(bool legal) {
        // A copy, so the search cannot disturb the board in play.
        Position b = s->position();
        for (std::size_t i = 0; i < b.cells.size(); ++i)
            for (Dir dir : {Dir::Up, Dir::Right, Dir::Down, Dir::Left}) {
                // The index of the neighbouring cell in that direction, negative at the edge of
                // the board.
                int t = b.cells[i].link[static_cast<int>(dir)];
                // Only a stack next to another stack counts. This matters for find_move(false):
                // the move it returns is refused because of the two stacks, not because a cell is
                // empty or missing.
                if (b.cells[i].stack.empty() || t < 0 || b.cells[static_cast<std::size_t>(t)].stack.empty()) continue;
                if (can_move(b, static_cast<int>(i), dir) == legal) return Move{b.cells[i].col, b.cells[i].row, dir};
            }
        // Some boards have no such move, so callers test the result or try another seed.
        return std::nullopt;
    }
    // Screen y grows upwards here: offset(Dir::Down, 60) is (0, -60).
    engine::Vec2 offset(Dir dir, float px) {
        switch (dir) {
        case Dir::Up: return {0, px};
        case Dir::Down: return {0, -px};
        case Dir::Left: return {-px, 0};
        case Dir::Right: return {px, 0};
        }
        // Reached only for a value outside the four directions.
        return {0, 0};
    }
    // Snapshot of every cell's stack as the session has it and of where each node is drawn.
    std::vector<std::string> snapshot() {
        // Two snapshots are compared line by line, so the order of nodes in a stack and of
        // children under the generator counts as much as their places.
        std::vector<std::string> out;
        const auto& at = Sandwich_Behavior::session().position();
        for (std::size_t c = 0; c < at.cells.size(); ++c) {
            std::string line = "cell " + std::to_string(c) + ":";
            // Nodes are told apart by their object's slot, so two pieces of the same kind that
            // changed places still show up as a difference.
            for (auto* n : play->stack_nodes(static_cast<int>(c))) line += " " + std::to_string(n->game_object().slot());
            out.push_back(line);
        }
        for (auto* t : s->generator()->transform().children()) {
            // Rounded to thousandths, so tiny float errors left by an animation do not count:
            // 0.50004 and 0.5 both give 500.
            const engine::Vec3 p = glm::round(t->local_position * 1000.0f);
            out.push_back(std::to_string(t->game_object().slot()) + " at " + std::to_string(p.x) + " " + std::to_string(p.y) +
                          " " + std::to_string(p.z));
        }
        return out;
    }
};

} // namespace

// Drives the pointer by hand rather than through the driver's swipe, because the exact travel in
// each frame is what is tested.
TEST_F(PlayFixture, ASwipeActsOnlyPastTwentyFivePixelsAndATieCountsAsVertical) {
    open(0, 11);
    auto m = find_move(true);
    ASSERT_TRUE(m);
    auto at = *s->cell_screen_point(m->col, m->row);
    auto& p = s->app().platform();
    p.press(at);
    frames(1);
    EXPECT_TRUE(play->isDragging);
    // Exactly on the threshold: the comparison is strict, so the finger is still only dragging.
    p.move(at + offset(m->dir, 25.0f));
    frames(1);
    EXPECT_TRUE(play->Is_InputEnabled) << "exactly 25 pixels does nothing";
    EXPECT_EQ(play->Move_Count, 0);
    // Travel is measured from the press, not from the last frame: this step adds only 0.5 pixels
    // to the previous 25, yet it starts the move.
    p.move(at + offset(m->dir, 25.5f));
    frames(1);
    EXPECT_FALSE(play->Is_InputEnabled);
    // The count goes up when the move starts, not when it lands; input closes in the same frame.
    EXPECT_EQ(play->Move_Count, 1);

    // Equal travel both ways: vertical wins.
    for (std::uint64_t seed = 1; seed < 60; ++seed) {
        // A new board for each seed until one has a legal upward move; the first one found decides
        // the test.
        open(20, seed);
        Position b = s->position();
        for (std::size_t i = 0; i < b.cells.size(); ++i) {
            if (!can_move(b, static_cast<int>(i), Dir::Up)) continue;
            auto from = *s->cell_screen_point(b.cells[i].col, b.cells[i].row);
            auto& plat = s->app().platform();
            plat.press(from);
            frames(1);
            // 30 pixels right and 30 up: both are past the threshold, so only the tie rule can
            // choose the direction.
            plat.move(from + engine::Vec2(30, 30));
            frames(1);
            // The session records a move as it starts, so one frame after the travel it is already
            // listed.
            const auto& moves = Sandwich_Behavior::session().moves();
            ASSERT_EQ(moves.size(), 1u);
            EXPECT_EQ(moves[0], (Move{b.cells[i].col, b.cells[i].row, Dir::Up}));
            return;
        }
    }
    // Without this, a run in which no seed gave a fitting board would pass having checked nothing.
    FAIL() << "no board with a legal upward move found";
}

TEST_F(PlayFixture, RefusedMoveLogsVibratesSoundsAndWobblesBothSlices) {
    // Level 0 boards are S S I: a slice next to a slice is the usual start.
    for (std::uint64_t seed = 1; seed < 50; ++seed) {
        open(0, seed);
        // Not every board has a refused move at the start, so seeds are tried until one does.
        if (auto m = find_move(false)) {
            ASSERT_TRUE(d->swipe(m->col, m->row, dir_name(m->dir), 60));
            // A dump hands over what was logged, vibrated and played since the previous one.
            // open() ended with a dump, so this holds the effects of the swipe alone.
            auto j = d->dump();
            auto log = j["log"].get<std::vector<std::string>>();
            EXPECT_NE(std::find(log.begin(), log.end(), "Slice & Slice"), log.end());
            EXPECT_NE(std::find(log.begin(), log.end(), "anim 1"), log.end());
            EXPECT_NE(std::find(log.begin(), log.end(), "anim 2"), log.end());
            auto vib = j["vibrations"].get<std::vector<std::int64_t>>();
            EXPECT_NE(std::find(vib.begin(), vib.end(), 80), vib.end());
            auto sounds = j["sounds"].get<std::vector<std::string>>();
            EXPECT_NE(std::find(sounds.begin(), sounds.end(), "ErrorSfx"), sounds.end());
            EXPECT_TRUE(play->Is_InputEnabled) << "input is accepted again at once";
            // A refusal is not counted as a move.
            EXPECT_EQ(play->Move_Count, 0);
            // The two animators belong to the slice that was swiped and the one it was swiped
            // towards; both wobble.
            ASSERT_TRUE(play->ToMove_Animator);
            ASSERT_TRUE(play->Towards_Animator);
            EXPECT_TRUE(play->ToMove_Animator->enabled());
            EXPECT_TRUE(play->Towards_Animator->enabled());
            // The wobble's closing event switches the animator off, so a second refusal wobbles again.
            frames(40);
            EXPECT_FALSE(play->ToMove_Animator->enabled());
            // The same swipe is refused again because the first refusal left the board as it was.
            ASSERT_TRUE(d->swipe(m->col, m->row, dir_name(m->dir), 60));
            EXPECT_TRUE(play->ToMove_Animator->is_playing());
            return;
        }
    }
    FAIL() << "no board with a refused move found";
}

// Follows a whole solution, so stacks of different heights are timed as they grow.
TEST_F(PlayFixture, AMoveOfKNodesTakesKTenthsWithASoundAndVibrationPerNode) {
    open(20, 3);
    {
        // This copy is moved along with apply() beside the scene, so the height of each stack is
        // known before it is swiped.
        Position b = s->position();
        SolveResult sol = solve(b);
        ASSERT_TRUE(sol.solved);
        // Play the solution and time each move by its stack height.
        for (const Move& m : sol.moves) {
            int from = b.find_cell(m.col, m.row);
            // Read before apply(), which empties this cell.
            int k = static_cast<int>(b.cells[static_cast<std::size_t>(from)].stack.size());
            apply(b, from, m.dir);
            // Clears the effects of the previous move, so the counts below belong to this one.
            d->dump();
            int before = play->finished_moves();
            auto at = *s->cell_screen_point(m.col, m.row);
            auto& p = s->app().platform();
            p.press(at);
            frames(1);
            p.move(at + offset(m.dir, 60));
            frames(1); // the move starts in this frame
            // The finger lifts after the move has begun, which does not cut it short.
            p.release();
            int n = 0;
            // Counts the frames after the one that started the move. The limit of 1000 ends the
            // loop if the move never finishes, and the check below then fails.
            while (play->finished_moves() == before && n < 1000) {
                frames(1);
                ++n;
            }
            // A tenth of a second is 6 frames at 60 frames a second, so a stack of 3 takes 18.
            EXPECT_EQ(n, 6 * k) << "k = " << k;
            auto j = d->dump();
            auto sounds = j["sounds"].get<std::vector<std::string>>();
            EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "MoveSfx"), k);
            auto vib = j["vibrations"].get<std::vector<std::int64_t>>();
            EXPECT_EQ(std::count(vib.begin(), vib.end(), 30), k);
            // The gated player vibrates with each sound; the last move also sounds the ready chime.
            bool last = &m == &sol.moves.back();
            // The loop variable refers into the solution, so comparing addresses finds the last
            // move even if an equal one came earlier. For k = 2 this expects 2, or 3 on the last
            // move.
            EXPECT_EQ(std::count(vib.begin(), vib.end(), 20), k + (last ? 1 : 0));
        }
    }
}

// Makes three moves and takes them back, comparing the full snapshot at each step.
TEST_F(PlayFixture, UndoRestoresEveryListFlagAndColliderAndIgnoresBusyPresses) {
    open(30, 8);
    auto start = snapshot();
    d->dump();
    play->Undo();
    EXPECT_TRUE(play->Is_InputEnabled) << "undo with no move does nothing";
    // states[i] is the board after i moves, so states[0] is the start.
    std::vector<std::vector<std::string>> states{start};
    SolveResult sol = solve(s->position());
    ASSERT_TRUE(sol.solved);
    for (int i = 0; i < 3; ++i) {
        // The chosen board needs a solution of at least three moves.
        const Move& m = sol.moves[static_cast<std::size_t>(i)];
        ASSERT_TRUE(d->swipe(m.col, m.row, dir_name(m.dir), 60));
        // Both ways to undo are tried while the stack is in the air: the direct call and the
        // button.
        play->Undo(); // busy: ignored
        d->click("_Undo");
        // Long enough for a stack of 33 nodes at 6 frames each.
        frames(200);
        // Had either busy undo been taken or kept for later, the count would be lower.
        EXPECT_EQ(play->Move_Count, i + 1);
        states.push_back(snapshot());
    }
    EXPECT_EQ(Sandwich_Behavior::session().moves().size(), 3u);
    // Drops the effects of the moves themselves, so the counts at the end cover only the undos.
    d->dump();
    for (int i = 3; i > 0; --i) {
        ASSERT_TRUE(d->click("_Undo"));
        EXPECT_FALSE(play->Is_InputEnabled);
        // If this were taken too, two moves would come back at once and the snapshot would match
        // states[i - 2] instead.
        play->Undo(); // while undoing: ignored
        frames(200);
        EXPECT_TRUE(play->Is_InputEnabled);
        // Undoing the third move (i = 3) must give states[2], down to node order and drawn
        // position.
        EXPECT_EQ(snapshot(), states[static_cast<std::size_t>(i - 1)]);
    }
    EXPECT_EQ(play->Move_Count, 0);
    EXPECT_TRUE(Sandwich_Behavior::session().moves().empty());
    EXPECT_TRUE(same_board(Sandwich_Behavior::session().position(), Sandwich_Behavior::session().start()));
    auto j = d->dump();
    auto vib = j["vibrations"].get<std::vector<std::int64_t>>();
    auto sounds = j["sounds"].get<std::vector<std::string>>();
    EXPECT_EQ(std::count(vib.begin(), vib.end(), 30), 0) << "returning nodes do not vibrate by themselves";
    // At least one sound for each of the three undos.
    EXPECT_GE(std::count(sounds.begin(), sounds.end(), "MoveSfx"), 3);
}

// The last argument of press, move and release is the finger: 0 is the one that swipes, 1 the
// extra one.
TEST_F(PlayFixture, ASecondFingerAndPressesDuringAMoveAreIgnored) {
    open(12, 5);
    auto m = find_move(true);
    ASSERT_TRUE(m);
    auto at = *s->cell_screen_point(m->col, m->row);
    auto& p = s->app().platform();
    p.press(at, 0);
    frames(1);
    p.press(at + engine::Vec2(400, 0), 1); // second finger
    // 300 pixels of travel, far past the threshold, so only the finger's number can keep it from
    // being a swipe.
    p.move(at + engine::Vec2(400, 300), 1);
    frames(1);
    EXPECT_TRUE(play->Is_InputEnabled) << "the second finger's travel is not a swipe";
    // The first finger is still tracked from its own press and completes its swipe despite the
    // second.
    p.move(at + offset(m->dir, 60), 0);
    frames(1);
    ASSERT_FALSE(play->Is_InputEnabled);
    p.release(0); // during the move: ignored
    frames(1);
    EXPECT_FALSE(play->Is_InputEnabled);
    EXPECT_EQ(play->Move_Count, 1);
}

// A finger on a panel never moves a stack: a legal swipe made under each blocking panel of the level
// moves nothing, during the panel or after it closes; the same swipe with the panel gone moves.
TEST_F(PlayFixture, ASwipeUnderABlockingPanelMovesNothing) {
    // The action that opens a panel and the one that closes it.
    struct Case {
        const char* open;
        const char* close;
    };
    for (const Case& c : {Case{"levelManager.Pause()", "levelManager.Pause_Resume()"},
                          Case{"levelManager.Show_Instructions()", "levelManager.Instruction_Ok()"}}) {
        // The same level and seed each time, so both panels are tested on the same board with the
        // same move.
        open(12, 5);
        auto m = find_move(true);
        ASSERT_TRUE(m);
        auto before = snapshot();
        ASSERT_TRUE(d->click(c.open));
        frames(1);
        // This asserts only that the driver made the gesture; whether it moved anything is checked
        // below.
        ASSERT_TRUE(d->swipe(m->col, m->row, dir_name(m->dir), 80));
        frames(30);
        ASSERT_TRUE(d->click(c.close));
        // Time for a swipe held back by the panel to show itself after the panel closes.
        frames(60);
        EXPECT_EQ(play->Move_Count, 0) << c.open;
        EXPECT_EQ(snapshot(), before) << c.open;
        EXPECT_TRUE(play->Is_InputEnabled) << c.open;
        // The counter-test: it shows that the panel stopped the earlier swipe, not an illegal move
        // or a bad position.
        ASSERT_TRUE(d->swipe(m->col, m->row, dir_name(m->dir), 80));
        frames(60);
        EXPECT_EQ(play->Move_Count, 1) << "with the panel closed the same swipe moves";
    }
}

// A browser that idles while the picture stands still sees the first touches after a pause late, several in one
// frame: a press with its moves, or with its release too. The swipe still acts from where the finger landed.
TEST_F(PlayFixture, ASwipeWhoseTouchesArriveInOneFrameAfterResumeMoves) {
    // Runs once with the release in the same frame as the press and once with it two frames later.
    for (bool lifted_in_that_frame : {true, false}) {
        open(12, 5);
        auto m = find_move(true);
        ASSERT_TRUE(m);
        ASSERT_TRUE(d->click("levelManager.Pause()"));
        frames(2);
        ASSERT_TRUE(d->tap("Resume"));
        frames(20);
        auto at = *s->cell_screen_point(m->col, m->row);
        auto& p = s->app().platform();
        p.press(at);
        p.move(at + offset(m->dir, 30.0f));
        // The frame sees the press and both moves together. If the swipe began at the last touch
        // instead of the press, its travel would be 0 and nothing would move.
        p.move(at + offset(m->dir, 70.0f));
        if (lifted_in_that_frame) p.release();
        frames(1);
        if (!lifted_in_that_frame) {
            frames(1);
            p.release();
        }
        frames(60);
        // Exactly one: two moves past the threshold in one frame must not start two moves of the
        // stack.
        EXPECT_EQ(play->Move_Count, 1) << lifted_in_that_frame;
        EXPECT_TRUE(play->Is_InputEnabled) << lifted_in_that_frame;
        EXPECT_FALSE(play->isDragging) << lifted_in_that_frame;
    }
    // A tap lifted in the frame that brought it holds nothing: the next swipe starts afresh.
    open(12, 5);
    auto m = find_move(true);
    auto at = *s->cell_screen_point(m->col, m->row);
    auto& p = s->app().platform();
    p.press(at);
    p.release();
    frames(1);
    // Press and release cancel out within the frame. A drag left open here would give the next
    // swipe a wrong starting point.
    EXPECT_FALSE(play->isDragging);
    ASSERT_TRUE(d->swipe(m->col, m->row, dir_name(m->dir), 80));
    frames(60);
    EXPECT_EQ(play->Move_Count, 1);
}

// A stack of six or more is drawn up into the row above: a swipe that starts on its top piece, where the player
// sees it, moves that stack (the front one, where it covers the node behind), and the dump's "top" is that point.
TEST_F(PlayFixture, ATallStackIsPickedWhereItsTopPieceIsDrawn) {
    open(58, 781599); // board 59-781599
    const auto sol = solve(s->position());
    ASSERT_TRUE(sol.solved);
    bool tried = false;
    // Stops before the last move, which would finish the sandwich, and ends as soon as one tall
    // stack has been tried.
    for (std::size_t k = 0; k + 1 < sol.moves.size() && !tried; ++k) {
        ASSERT_TRUE(d->swipe(sol.moves[k].col, sol.moves[k].row, dir_name(sol.moves[k].dir), 60));
        // Taller stacks take longer, so this waits for input to open again rather than for a fixed
        // time.
        for (int i = 0; i < 600 && !play->Is_InputEnabled; ++i) frames(1);
        frames(1);
        const nlohmann::json dumped = d->dump();
        for (const auto& st : dumped["stacks"]) {
            if (st["kinds"].size() < 6) continue;
            std::optional<Move> any;
            for (const Move& m : legal_moves(s->position()))
                if (m.col == st["cell"][0] && m.row == st["cell"][1]) any = m;
            // This stack cannot move now; another one may, or a later step of the solution brings
            // a better chance.
            if (!any) continue;
            const Move next = *any;
            const engine::Vec2 base(st["screen"][0].get<float>(), st["screen"][1].get<float>());
            const engine::Vec2 top(st["top"][0].get<float>(), st["top"][1].get<float>());
            // The gap also exceeds the 25 pixel swipe threshold, so the press below is clearly
            // away from the node's own point.
            ASSERT_GT(top.y - base.y, 40.0f) << "a tall stack's top is drawn well above its node";
            const int before = play->Move_Count;
            auto& p = s->app().platform();
            // Pressed at the top, with the travel measured from there too, not from the node.
            p.press(top);
            frames(1);
            p.move(top + offset(next.dir, 60.0f));
            frames(1);
            p.release();
            for (int i = 0; i < 600 && !play->Is_InputEnabled; ++i) frames(1);
            EXPECT_EQ(play->Move_Count, before + 1) << "the swipe on the drawn top moved the stack";
            const Position now = s->position();
            // The count alone could come from a neighbouring stack; the emptied source cell shows
            // which one moved.
            EXPECT_TRUE(now.cells[static_cast<std::size_t>(now.find_cell(next.col, next.row))].stack.empty())
                << "and it was that stack";
            // Ends both loops. The move just made need not be in the solution, so its remaining
            // moves no longer apply.
            tried = true;
            break;
        }
    }
    EXPECT_TRUE(tried) << "on the way to the sandwich a stack of six can move";
}

TEST_F(PlayFixture, FourTapsEatTheSandwichAndCompleteTheLevelOnce) {
    open(3, 21);
    SolveResult sol = solve(s->position());
    ASSERT_TRUE(sol.solved);
    for (auto& m : sol.moves) {
        ASSERT_TRUE(d->swipe(m.col, m.row, dir_name(m.dir), 60));
        // 60 frames cover a stack of up to 10 nodes at 6 frames each.
        frames(60);
    }
    ASSERT_TRUE(play->sandwich_ready());
    auto j = d->dump();
    auto active = j["active"].get<std::vector<std::string>>();
    // When the sandwich is ready the eat button replaces the undo button.
    EXPECT_NE(std::find(active.begin(), active.end(), "_TapToEat"), active.end());
    EXPECT_EQ(std::find(active.begin(), active.end(), "_Undo"), active.end());
    EXPECT_NEAR(play->Plate->local_scale.x, 1.5f, 1e-6f);
    EXPECT_EQ(play->Plate->child_count(), static_cast<std::size_t>(game::Game_Manager::Instance().Total_Items))
        << "every piece on the plate";
    auto lm = game::levelManager::Instance;
    int q1_before = static_cast<int>(play->Q1.size());
    EXPECT_GE(q1_before, game::Game_Manager::Instance().Total_Items) << "one quarter of every piece";
    for (int tap = 1; tap <= 3; ++tap) {
        ASSERT_TRUE(d->tap("_TapToEat"));
        // Each tap hides one quarter of every piece and shows one bite mark: tap 2 hides Q2 and
        // shows Churp[1].
        for (auto& q : tap == 1 ? play->Q1 : tap == 2 ? play->Q2 : play->Q3) EXPECT_FALSE(q->active_self());
        EXPECT_TRUE(play->Churp[static_cast<std::size_t>(tap - 1)]->active_self());
        // A second and a half, longer than the delay after the fourth tap, so a panel started by
        // an earlier tap would be seen here.
        frames(90);
        EXPECT_FALSE(lm->LevelComplete_Panel->active_self());
    }
    ASSERT_TRUE(d->tap("_TapToEat"));
    EXPECT_FALSE(play->_TapToEat->active_self());
    // 58 frames and then 4 more bracket the one second delay of 60 frames: still hidden before it,
    // shown just after.
    frames(58);
    EXPECT_FALSE(lm->LevelComplete_Panel->active_self()) << "one second after the fourth tap";
    frames(4);
    EXPECT_TRUE(lm->LevelComplete_Panel->active_self());
    auto sounds = d->dump()["sounds"].get<std::vector<std::string>>();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "EatCompleteSfx"), sounds.end());
}

TEST(Autoplay, PlaysLevelsOfEveryBandToTheSuccessPanel) {
    // Logging to stderr is a global switch, so it is turned on again after the loop.
    engine::Log::set_stderr_enabled(false);
    int played = 0, unsolvable = 0;
    for (int level : {0, 7, 12, 20, 30, 45, 60, 90, 110, 130, 210}) {
        SessionOptions o;
        o.level = level;
        // A fixed seed for each level keeps the run repeatable: level 210 uses 211.
        o.seed = static_cast<std::uint64_t>(level) + 1;
        Session s(o);
        Driver d(s);
        PlayResult r = autoplay(s, d);
        // A board without a solution is passed over rather than failed; the minimum at the end
        // limits how many may be.
        if (r.failure == "unsolvable") {
            ++unsolvable;
            continue;
        }
        EXPECT_TRUE(r.ok) << level << ": " << r.failure;
        // Each move puts one stack onto another and so leaves one stack fewer: 5 items need 4
        // moves.
        EXPECT_EQ(r.moves, game::Game_Manager::Instance().Total_Items - 1);
        ++played;
    }
    engine::Log::set_stderr_enabled(true);
    // Of the 11 levels, at most 3 may be passed over as unsolvable.
    EXPECT_GE(played, 8);
}

// A tap on the sandwich itself eats as the button does, each bite crunches, and after the last bite the
// plate is empty: no piece, no mark, and the board's cell tiles are gone with the board.
TEST_F(PlayFixture, TappingTheSandwichEatsItWithACrunchABiteAndLeavesThePlateEmpty) {
    open(3, 21);
    // The moves are a member of the temporary result, and the loop's binding keeps that whole
    // result alive until the loop ends.
    for (auto& m : solve(s->position()).moves) {
        ASSERT_TRUE(d->swipe(m.col, m.row, dir_name(m.dir), 60));
        frames(60);
    }
    ASSERT_TRUE(play->sandwich_ready());
    d->dump();
    const int moves = play->Move_Count;
    auto* cam = engine::Camera::main();
    // The plate's centre as a screen point, so the presses land on the sandwich and not on the
    // button.
    const engine::Vec3 at = cam->world_to_screen(play->Plate->position());
    auto& p = s->app().platform();
    for (int tap = 1; tap <= 4; ++tap) {
        p.press({at.x, at.y});
        // The press and the release each get a frame of their own, so every bite is a separate
        // tap.
        frames(1);
        p.release();
        frames(1);
        EXPECT_EQ(play->TapCount, tap);
    }
    EXPECT_EQ(play->Move_Count, moves) << "no move from the taps";
    auto j = d->dump();
    int crunches = 0;
    // Adds 1 for each matching name.
    for (auto& name : j["sounds"]) crunches += name == "Churp";
    EXPECT_EQ(crunches, 4) << j["sounds"].dump();
    frames(2);
    int shown = 0;
    // A std::function because the lambda calls itself. It counts the visible meshes below the
    // plate, leaving out the plate's own.
    std::function<void(engine::Transform&)> count = [&](engine::Transform& t) {
        // An inactive object hides everything under it, so the walk stops there.
        if (!t.game_object().active_in_hierarchy()) return;
        if (t.game_object().visual.mesh != 0 && &t != play->Plate.get()) ++shown;
        for (auto* c : t.children()) count(*c);
    };
    count(*play->Plate);
    EXPECT_EQ(shown, 0) << "something stays on the empty plate";
    for (auto& c : play->Churp) {
        auto* img = c->get_component<engine::Image>();
        // A mark with an image must be switched off by now; an entry without one draws no mark and
        // passes.
        EXPECT_TRUE(!img || !c->active_self()) << "a bite mark over the empty plate";
    }
    EXPECT_FALSE(s->engine().find("Cells")) << "the cell tiles go with the board";
}

// The entry keys and tools use: the same move as a swipe, taken only while input is accepted.
TEST_F(PlayFixture, TryMoveMakesTheSwipesMoveAndWaitsForTheOneUnderWay) {
    open(20, 3);
    const SolveResult sol = solve(s->position());
    // The second move is needed too, as the one tried while the first is under way.
    ASSERT_TRUE(sol.solved && sol.moves.size() >= 2);
    const Move& first = sol.moves[0];
    using Why = game::board::PlaySession::Why;
    // No cell has these coordinates, and the answer is a reason, not a failure.
    EXPECT_EQ(play->Try_Move({99, 99, Dir::Up}).why, Why::NoStack) << "no stack there";
    // A refusal is answered as one: it is not a move, and nothing moves.
    const Position at = s->position();
    for (std::size_t c = 0; c < at.cells.size(); ++c)
        for (Dir d : game::board::k_dirs) {
            // Within this loop `d` is the direction and hides the fixture's driver.
            const auto& cell = at.cells[c];
            const int to = cell.to(d);
            // Leaves only pairs of neighbouring stacks that the rules refuse, the same choice
            // find_move(false) makes.
            if (to < 0 || cell.stack.empty() || at.cells[static_cast<std::size_t>(to)].stack.empty() ||
                can_move(at, static_cast<int>(c), d))
                continue;
            const auto refused = play->Try_Move({cell.col, cell.row, d});
            EXPECT_EQ(refused.verdict, game::board::PlaySession::Verdict::Refused);
            EXPECT_EQ(refused.why, Why::SliceOnSlice);
            EXPECT_TRUE(play->Is_InputEnabled) << "a refusal leaves input open";
            // A refused move is not recorded, so the copy in `at` stays true for the rest of the
            // loop.
            EXPECT_TRUE(Sandwich_Behavior::session().moves().empty());
        }
    const auto moved = play->Try_Move(first);
    ASSERT_EQ(moved.verdict, game::board::PlaySession::Verdict::Moved);
    // Cells keep their index when stacks move, so looking the source up after the move still gives
    // the same number.
    EXPECT_EQ(moved.applied.from, s->position().find_cell(first.col, first.row));
    // The answer to the first call comes when its jump starts, so this one arrives in the middle
    // of it.
    EXPECT_EQ(play->Try_Move(sol.moves[1]).why, Why::Busy) << "busy while it jumps";
    frames(200);
    EXPECT_TRUE(play->Is_InputEnabled);
    EXPECT_EQ(play->Move_Count, 1);
    // The move refused as busy was dropped, not queued: after 200 frames only the first is
    // recorded.
    EXPECT_EQ(Sandwich_Behavior::session().moves(), (std::vector<Move>{first}));
    EXPECT_TRUE(position_differences(s->position(), s->scene_position()).empty()) << "the scene shows the move";
}
