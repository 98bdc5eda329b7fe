// The hint button in the real scene: the arrow and the pulse on the solver's move, "no way" with Undo
// pulsing, when it stays inert, and real swipes along the hints to the sandwich.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "game/board/graph_creation.h"
#include "game/board/board_reader.h"
#include "game/rules/solver.h"
#include "game/level/level_manager.h"
#include "game/play/hint_behavior.h"
#include "game/play/sandwich_behavior.h"
#include "game/scenes/sprites.h"
#include "tools/lab_drive.h"

using namespace game::board;
using game::Hint_Behavior;

namespace {

// Each test opens its own level, drives it through the Driver and reads the outcome from the
// driver's dump or straight from the scene. `play` and `hint` are plain pointers into the
// session's scene, so they hold only until the next open(), which looks them up again.
struct HintFixture : ::testing::Test {
    std::unique_ptr<lab::Session> s;
    std::unique_ptr<lab::Driver> d;
    game::Sandwich_Behavior* play = nullptr;
    Hint_Behavior* hint = nullptr;

    // The driver is built on a reference to the session, so it goes first, and the old session is
    // gone before the new one starts. Level and seed together fix the board. With `close_tutorial`
    // false a tutorial panel stays up for the test to deal with.
    void open(int level, std::uint64_t seed, bool close_tutorial = true) {
        d.reset();
        s.reset();
        lab::SessionOptions o;
        o.level = level;
        o.seed = seed;
        s = std::make_unique<lab::Session>(o);
        d = std::make_unique<lab::Driver>(*s);
        play = s->engine().find_objects_of_type<game::Sandwich_Behavior>().front();
        hint = s->engine().find_objects_of_type<Hint_Behavior>().front();
        if (close_tutorial && shown(game::levelManager::Instance->Tutorial_Panel)) {
            ASSERT_TRUE(d->click("levelManager.Tutorial_Ok()"));
            s->app().frame();
        }
    }
    // An empty reference counts as not shown, and so does an object whose parent is inactive.
    static bool shown(const engine::Ref<engine::GameObject>& o) { return o && o->active_in_hierarchy(); }
    // Three forms come back: null when nothing is shown, the string "none" for a dead end, and an
    // object with `cell` (column, row) and `dir` for a move.
    nlohmann::json hint_dump() { return d->dump()["hint"]; }
    bool press_hint() {
        std::string error;
        std::ostringstream out;
        return d->run_line("hint", out, error);
    }
    // Waits until input is enabled again, giving up quietly after 600 frames. With input already
    // enabled only the two closing frames run, which let per-frame updates such as the hint and
    // the Undo button catch up with the board.
    void settle() {
        for (int i = 0; i < 600 && !play->Is_InputEnabled; ++i) s->app().frame();
        s->app().frames(2);
    }
    engine::ScreenRect undo_rect() { return play->_Undo->get_component<engine::UiRect>()->rect(); }
};

} // namespace

TEST_F(HintFixture, ShowsTheSolversMoveWithAnArrowAndAPulseUntilTheMoveIsMade) {
    open(60, 3);
    EXPECT_TRUE(hint_dump().is_null());
    // Taken before the press, so the hint is compared with the solver's answer for the very same
    // position.
    const std::optional<Move> expected = next_move(s->position());
    ASSERT_TRUE(expected);
    ASSERT_TRUE(press_hint());
    const auto j = hint_dump();
    EXPECT_EQ(j["cell"], nlohmann::json({expected->col, expected->row}));
    EXPECT_EQ(j["dir"], dir_name(expected->dir));
    ASSERT_TRUE(shown(hint->Arrow));
    // This relies on the arrow sprites being numbered in a row from ArrowUp, in the order of the
    // direction values.
    EXPECT_EQ(hint->Arrow->get_component<engine::Image>()->sprite, game::sprite::ArrowUp + static_cast<int>(expected->dir));
    EXPECT_FALSE(hint->Arrow->get_component<engine::Image>()->raycast_target) << "the stack under it takes the swipe";
    EXPECT_FALSE(shown(hint->NoWay_Label));

    // The arrow sits over the stack to move, and the stack's piece grows and shrinks.
    s->app().frames(8);
    const auto at = *s->cell_screen_point(expected->col, expected->row);
    const auto arrow = hint->Arrow->get_component<engine::UiRect>()->rect();
    // The arrow may sit off the stack's centre, but by less than its own size: one 40 wide must
    // have its centre within 40 of the stack's.
    EXPECT_LT(std::abs(arrow.x + arrow.w / 2 - at.x), arrow.w) << "arrow at " << arrow.x << " stack at " << at.x;
    EXPECT_LT(std::abs(arrow.y + arrow.h / 2 - at.y), arrow.h);
    // The pulse's phase is not known here, so the largest scale over 40 frames is kept. Starting
    // at 1 means that a piece which only shrinks cannot pass.
    float biggest = 1.0f;
    for (int i = 0; i < 40; ++i) {
        s->app().frame();
        for (auto* node : game::board::board_nodes(*game::Graph_Creation::Current))
            if (node->child_count() > 0) biggest = std::max(biggest, node->child(0)->local_scale.x);
    }
    EXPECT_GT(biggest, 1.05f);

    // The hinted move clears it, and every piece is its own size again.
    ASSERT_TRUE(d->swipe(expected->col, expected->row, dir_name(expected->dir), 60));
    settle();
    EXPECT_TRUE(hint_dump().is_null());
    EXPECT_FALSE(shown(hint->Arrow));
    for (auto* node : game::board::board_nodes(*game::Graph_Creation::Current)) {
        if (node->child_count() > 0) {
            EXPECT_FLOAT_EQ(node->child(0)->local_scale.x, 1.0f);
        }
    }
}

TEST_F(HintFixture, NoWaySaysUndoAndPulsesUndoUntilTheUndo) {
    // Level 0 seed 3: I S / . S; the top slice onto the item leaves the other slice cut off.
    open(0, 3);
    const auto normal = undo_rect();
    // The slice at column 2, row 0 jumps left onto the item. The slice below it then has an empty
    // cell above and another to its left, so no neighbour remains to join.
    ASSERT_TRUE(d->swipe(2, 0, "left", 60));
    settle();
    // Confirms the dead end with the solver first, so the "none" below is the right answer for
    // this board.
    ASSERT_FALSE(solve(s->position()).solved);
    ASSERT_TRUE(press_hint());
    EXPECT_EQ(hint_dump(), "none");
    EXPECT_TRUE(shown(hint->NoWay_Label));
    ASSERT_EQ(hint->NoWay_Label->transform().child_count(), 1);
    EXPECT_EQ(hint->NoWay_Label->transform().child(0)->game_object().get_component<engine::Text>()->text,
              "No way from here: undo");
    EXPECT_FALSE(shown(hint->Arrow));
    // As with the pieces, the peak is sampled over 40 frames: a button 100 wide at rest must at
    // some point exceed 105.
    float widest = 0;
    for (int i = 0; i < 40; ++i) {
        s->app().frame();
        widest = std::max(widest, undo_rect().w);
    }
    EXPECT_GT(widest, normal.w * 1.05f);
    ASSERT_TRUE(d->click("_Undo"));
    settle();
    EXPECT_TRUE(hint_dump().is_null());
    EXPECT_FALSE(shown(hint->NoWay_Label));
    EXPECT_FLOAT_EQ(undo_rect().w, normal.w);
    ASSERT_TRUE(press_hint());
    EXPECT_TRUE(hint_dump().is_object()) << "back at the start there is a way again";
}

// Less motion: the hint's stack, and Undo when there is no way on, are marked by a still enlargement, not a pulse.
TEST_F(HintFixture, UnderLessMotionTheHintIsAStillMark) {
    engine::Settings::global().set("reduced_motion", "1");
    struct Case {
        const char* what;
        int level;
        std::uint64_t seed;
        bool dead_end; // level 0 seed 3: the top slice onto the item leaves the other slice cut off
    };
    for (const Case& c : {Case{"a move", 60, 3, false}, Case{"no way", 0, 3, true}}) {
        open(c.level, c.seed);
        const float normal = undo_rect().w;
        if (c.dead_end) {
            ASSERT_TRUE(d->swipe(2, 0, "left", 60));
            settle();
        }
        ASSERT_TRUE(press_hint());
        ASSERT_NE(hint->shown(), Hint_Behavior::Shown::Nothing) << c.what;
        // The size of what marks the hint: the hinted stack's first piece, or Undo.
        auto mark = [&]() -> float {
            if (c.dead_end) return undo_rect().w / normal;
            const auto stack = play->stack_nodes(hint->shown_cell());
            return !stack.empty() && stack.front()->child_count() > 0 ? stack.front()->child(0)->local_scale.x : 0.0f;
        };
        s->app().frame();
        const float first = mark();
        float least = first, most = first;
        for (int i = 0; i < 60; ++i) {
            s->app().frame();
            least = std::min(least, mark());
            most = std::max(most, mark());
        }
        EXPECT_GT(least, 1.05f) << c.what << ": marked";
        EXPECT_FLOAT_EQ(least, most) << c.what << ": still";
    }
    engine::Settings::global().erase("reduced_motion");
}

TEST_F(HintFixture, InertUnderAPanelDuringAMoveAndOnceTheSandwichIsReady) {
    open(20, 4, false);
    ASSERT_TRUE(shown(game::levelManager::Instance->Tutorial_Panel));
    // Calling Hint() directly goes round the button and whatever covers it, so the refusal has to
    // come from the method itself.
    hint->Hint();
    EXPECT_EQ(hint->shown(), Hint_Behavior::Shown::Nothing) << "the tutorial is up";
    ASSERT_TRUE(d->click("levelManager.Tutorial_Ok()"));
    s->app().frame();
    ASSERT_TRUE(d->click("levelManager.Pause()"));
    s->app().frame();
    hint->Hint();
    EXPECT_EQ(hint->shown(), Hint_Behavior::Shown::Nothing) << "paused";
    ASSERT_TRUE(d->click("levelManager.Pause_Resume()"));
    s->app().frame();

    // Along the hints with real swipes; pressing again while a stack jumps does nothing.
    for (int guard = 0; guard < 40 && !play->sandwich_ready(); ++guard) {
        ASSERT_TRUE(press_hint());
        const auto j = hint_dump();
        ASSERT_TRUE(j.is_object()) << j;
        auto& p = s->app().platform();
        const auto at = *s->cell_screen_point(j["cell"][0], j["cell"][1]);
        // Turns the hinted direction into a screen step, which is scaled by 60 below: a step of
        // (-1, 0) moves the pointer by (-60, 0).
        const auto step = screen_step(*parse_dir(j["dir"].get<std::string>()));
        p.press(at);
        s->app().frame();
        p.move(at + engine::Vec2(60.0f * static_cast<float>(step[0]), 60.0f * static_cast<float>(step[1])));
        s->app().frame();
        p.release();
        // No frame runs between the release and this check, so the stack is still jumping when
        // Hint() is called next.
        ASSERT_FALSE(play->Is_InputEnabled) << "the hinted move was taken";
        hint->Hint();
        EXPECT_EQ(hint->shown(), Hint_Behavior::Shown::Nothing) << "a stack is jumping";
        // The next round's press needs the jump to be over, since Hint() shows nothing during it.
        settle();
    }
    ASSERT_TRUE(play->sandwich_ready());
    hint->Hint();
    EXPECT_EQ(hint->shown(), Hint_Behavior::Shown::Nothing) << "the sandwich is ready";
    s->app().frame();
    EXPECT_FALSE(shown(hint->_Hint)) << "the hint button steps aside for the sandwich";
    EXPECT_FALSE(shown(hint->_Help)) << "and so does the help button";
}

// A move into a dead end says so by itself, with no tap on Hint; Undo looks unavailable while there is nothing
// to undo, and available once there is.
TEST_F(HintFixture, ADeadEndSaysSoByItselfAndUndoIsOnlyOfferedWithAMoveToTakeBack) {
    open(0, 3);
    auto undo_usable = [&] { return play->_Undo->get_component<engine::Button>()->interactable; };
    s->app().frame();
    EXPECT_FALSE(undo_usable()) << "a fresh board has nothing to undo";
    EXPECT_FALSE(shown(hint->NoWay_Label));
    ASSERT_TRUE(d->swipe(2, 0, "left", 60)); // level 0 seed 3: cuts the other slice off
    settle();
    // Nothing has pressed Hint in this test, so the message can only come from the move itself.
    EXPECT_EQ(hint_dump(), "none") << "no way, without the hint button";
    EXPECT_TRUE(shown(hint->NoWay_Label));
    EXPECT_TRUE(undo_usable());
    ASSERT_TRUE(d->tap("_Undo"));
    settle();
    EXPECT_FALSE(shown(hint->NoWay_Label));
    EXPECT_FALSE(undo_usable()) << "back at the start";
    // A move that keeps a way open says nothing.
    const auto sol = solve(s->position());
    ASSERT_TRUE(sol.solved);
    // The first move of a solution keeps the board solvable, so no dead end may be announced after
    // it.
    ASSERT_TRUE(d->swipe(sol.moves[0].col, sol.moves[0].row, dir_name(sol.moves[0].dir), 60));
    settle();
    EXPECT_TRUE(hint_dump().is_null());
    // The second half allows for a solution of a single move, which leaves a ready sandwich
    // instead of a move to take back.
    EXPECT_TRUE(undo_usable() || play->sandwich_ready());
}

// On positions reached by random legal swipes in the real scene, "no way" shows exactly when the position
// cannot be finished, and a shown move is always one the rules allow.
TEST_F(HintFixture, NoWayExactlyWhenUnsolvableOnRandomScenePositions) {
    engine::Log::set_stderr_enabled(false);
    engine::Random dice;
    // A fixed seed repeats the same walks on every run.
    dice.seed(99);
    int no_way = 0, ways = 0;
    for (int round = 0; round < 40; ++round) {
        const int levels[] = {0, 5, 10, 20, 30, 45, 60, 90, 110, 150, 230};
        // The seed differs each round, so a level that comes back gets another deal: level 0 is
        // played with seed 1 in round 0 and seed 12 in round 11.
        open(levels[round % 11], static_cast<std::uint64_t>(round + 1));
        // The upper bound of range() is exclusive, as the index into `legal` also needs, so this
        // takes 0 to 5 steps. With 0 the untouched starting board is judged.
        for (int steps = dice.range(0, 6); steps > 0; --steps) {
            const auto legal = legal_moves(s->position());
            if (legal.empty()) break;
            const Move m = legal[static_cast<std::size_t>(dice.range(0, static_cast<int>(legal.size())))];
            ASSERT_TRUE(d->swipe(m.col, m.row, dir_name(m.dir), 60));
            settle();
            if (play->sandwich_ready()) break;
        }
        // A finished sandwich leaves Hint inert, so such a round counts on neither side.
        if (play->sandwich_ready()) continue;
        const Position here = s->position();
        ASSERT_TRUE(press_hint());
        const auto j = hint_dump();
        if (solve(here).solved) {
            ++ways;
            ASSERT_TRUE(j.is_object()) << j;
            // Checks only that the rules allow the move, not that it leads to the end.
            EXPECT_TRUE(can_move(here, Move{j["cell"][0], j["cell"][1], *parse_dir(j["dir"].get<std::string>())}));
        } else {
            ++no_way;
            EXPECT_EQ(j, "none");
        }
    }
    engine::Log::set_stderr_enabled(true);
    // Both kinds of position must have come up at least six times, or the walks would have tested
    // one branch hardly or not at all.
    EXPECT_GT(ways, 5);
    EXPECT_GT(no_way, 5);
}
