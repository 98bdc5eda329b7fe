// Level flow on the real scene: tutorial, pause, success and failure, the loading screen, the clock.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/settings.h"
#include "game/board/board_reader.h"
#include "game/board/graph_creation.h"
#include "game/level/scene_loading.h"
#include "game/level/level_manager.h"
#include "game/play/sandwich_behavior.h"
#include "game/scenes/gameplay_scene.h"
#include "game/state/game_manager.h"
#include "game/rules/level_rules.h"
#include "game/rules/play_session.h"
#include "game/rules/solver.h"
#include "tools/lab_drive.h"
#include "tools/lab_play.h"

using namespace lab;
using namespace game::board;
using game::Game_Manager;
using game::levelManager;

namespace {
// Fixture that owns one running session and the driver acting on it. Nothing runs until a test
// calls open(), which picks the level, scene and seed. A test may call it again for a fresh game.
// Members are destroyed in reverse order, so the driver goes before the session it was built on.
struct Flow : ::testing::Test {
    std::unique_ptr<Session> s;
    std::unique_ptr<Driver> d;
    void open(int level, int scene = 3, std::uint64_t seed = 9) {
        // The driver was built on the old session, so it goes first. The old session is then
        // dropped before the new one is made, so two never live at once and contend for shared
        // state such as levelManager::Instance.
        d.reset();
        s.reset();
        SessionOptions o;
        o.level = level;
        o.seed = seed;
        o.scene = scene;
        s = std::make_unique<Session>(o);
        d = std::make_unique<Driver>(*s);
    }
    // Looks the controller up afresh on each call, because a scene load replaces it. The result is
    // dereferenced unchecked, so call this only while a level scene is loaded: in the menu
    // Instance is empty.
    levelManager& lm() { return *levelManager::Instance; }
    // An empty reference counts as not shown, so EXPECT_FALSE(shown(...)) also passes when the
    // object is missing altogether.
    bool shown(const engine::Ref<engine::GameObject>& o) { return o && o->active_self(); }
    void frames(int n) { s->app().frames(n); }
    // Solves and eats, stopping right after the fourth tap.
    void solve_and_eat() {
        // The first gameplay start of a run puts the tutorial up, and it has to be dismissed
        // before the board is played.
        if (shown(lm().Tutorial_Panel)) d->click("levelManager.Tutorial_Ok()");
        auto* play = s->engine().find_objects_of_type<game::Sandwich_Behavior>().front();
        auto sol = solve(s->position());
        // A failed ASSERT leaves this helper but not the test that called it, so the calling test
        // goes on with its own checks.
        ASSERT_TRUE(sol.solved);
        for (auto& m : sol.moves) {
            ASSERT_TRUE(d->swipe(m.col, m.row, dir_name(m.dir), 60));
            while (!play->Is_InputEnabled) frames(1);
        }
        // Taps count as eating only once the stack is complete. No frames are run here after the
        // last tap, so callers time the one-second wait for the success panel themselves, usually
        // with frames(62).
        ASSERT_TRUE(play->sandwich_ready());
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(d->tap("_TapToEat"));
    }
};
} // namespace

TEST_F(Flow, TheTutorialShowsAtTheFirstGameplayStartOfTheRunOnly) {
    open(0);
    EXPECT_TRUE(shown(lm().Tutorial_Panel));
    EXPECT_TRUE(Game_Manager::Instance().IsTutorial);
    ASSERT_TRUE(d->click("levelManager.Tutorial_Ok()"));
    EXPECT_FALSE(shown(lm().Tutorial_Panel));
    // Loading the scene directly keeps the session and its run state, which is what remembers that
    // the tutorial was already shown. A new open() would start another run and show it again.
    s->engine().scenes().load_now(3);
    frames(1);
    EXPECT_FALSE(shown(lm().Tutorial_Panel)) << "second start in the same run";
    EXPECT_EQ(lm().DisplayLevel_Text->text, "1");
}

TEST_F(Flow, PausingDuringTheSecondBeforeTheSuccessPanelDelaysIt) {
    open(2);
    solve_and_eat();
    lm().Pause(); // the play buttons are hidden once the sandwich is ready

    EXPECT_EQ(s->engine().time().time_scale, 0.0f);
    EXPECT_TRUE(shown(lm().Pause_Panel));
    // 180 frames are three seconds at 60 frames a second, well past the one-second wait. With the
    // time scale at 0 none of it counts towards the panel.
    frames(180);
    EXPECT_FALSE(shown(lm().LevelComplete_Panel));
    ASSERT_TRUE(d->click("levelManager.Pause_Resume()"));
    // The whole second is still to come after resuming: 59 frames fall just short of it and 3 more
    // pass it. Had the wait counted during the pause, the panel would already be up here.
    frames(59);
    EXPECT_FALSE(shown(lm().LevelComplete_Panel));
    frames(3);
    EXPECT_TRUE(shown(lm().LevelComplete_Panel));
    EXPECT_TRUE(lm().is_Once_Ad);
}

TEST_F(Flow, NextStoresTheFollowingLevelPaysAndLoadsItBehindTheLoadingScreen) {
    open(6);
    solve_and_eat();
    frames(62);
    ASSERT_TRUE(shown(lm().LevelComplete_Panel));
    // Kept to tell when the load has replaced the controller with that of the next scene.
    auto old = levelManager::Instance;
    // The stored index has to come from the level being played, 6 + 1 = 7. If each call added one
    // to the stored value, two calls would give 8.
    lm().NextBtn();
    lm().NextBtn();
    EXPECT_EQ(s->engine().prefs().get_int("MySelected_Level"), 7) << "twice stores the same index";
    ASSERT_TRUE(d->tap("Next"));
    // Two direct calls and one tap still leave a single level's pay of 25, not 50 or 75.
    EXPECT_EQ(s->engine().prefs().get_int("MyBalance"), 25);
    EXPECT_TRUE(shown(lm().Loading_Panel));
    auto j = d->dump();
    EXPECT_EQ(j["loading"]["text"], "0%");
    // The bar and the percentage move smoothly through the 2 s wait, then the load finishes them.
    auto percent = [&] {
        // The label is a whole number followed by a percent sign, and the sign is cut off before
        // the conversion.
        std::string t = d->dump()["loading"]["text"];
        return std::stoi(t.substr(0, t.size() - 1));
    };
    // last holds the percentage of the frame before, and steps counts the frames on which the
    // number went up.
    int last = 0, steps = 0;
    for (int i = 0; i < 120; ++i) {
        frames(1);
        int now = percent();
        EXPECT_GE(now, last);
        EXPECT_LE(now - last, 3) << "no jumps";
        steps += now > last;
        last = now;
    }
    // Climbing to 94 in leaps of 3 would take 32 rises. Asking for 40 of the 120 frames makes sure
    // that the bar moves in finer steps than the limit above allows.
    EXPECT_GE(steps, 40);
    EXPECT_GE(last, 94);
    std::vector<std::string> texts;
    // Each text is read before its frame runs, so the last one shown by the old scene is caught
    // too. The limit of ten frames turns a load that never comes into a failed check below rather
    // than an endless loop.
    for (int i = 0; i < 10 && levelManager::Instance == old; ++i) {
        texts.push_back(d->dump()["loading"]["text"]);
        frames(1);
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "100%"), texts.end());
    frames(1);
    ASSERT_TRUE(levelManager::Instance);
    EXPECT_NE(levelManager::Instance, old);
    // The new controller takes its level from the stored index 7, and players see indices counted
    // from 1, hence "8" on the label.
    EXPECT_EQ(levelManager::Instance->level_id, 7);
    EXPECT_EQ(levelManager::Instance->DisplayLevel_Text->text, "8");
}

// Leaving the success panel for the menu keeps what the level earned: Home and Escape bank the coins and
// the next level as Next does; the failure panel's Home only goes to the menu.
TEST_F(Flow, HomeAndEscapeOnTheSuccessPanelBankWhatNextBanks) {
    for (bool by_key : {false, true}) {
        open(6);
        // Starting from 10 shows that the pay is added to the balance, 10 + 25 = 35, and does not
        // overwrite it.
        s->engine().prefs().set_int("MyBalance", 10);
        solve_and_eat();
        frames(62);
        ASSERT_TRUE(shown(lm().LevelComplete_Panel));
        if (by_key) {
            // The key has to be down while a frame runs for the game to notice it. It is released
            // afterwards so that it does not stay held for the rest of the pass.
            s->app().platform().key(engine::Key::Escape, true);
            frames(1);
            s->app().platform().key(engine::Key::Escape, false);
        } else {
            ASSERT_TRUE(d->tap("Home"));
        }
        EXPECT_EQ(s->engine().prefs().get_int("MyBalance"), 35) << by_key;
        EXPECT_EQ(s->engine().prefs().get_int("MySelected_Level"), 7) << by_key;
        // Three seconds cover the two-second wait of the loading screen and the load behind it.
        s->app().seconds(3.0);
        EXPECT_FALSE(levelManager::Instance) << "the menu has no level controller";
        EXPECT_TRUE(s->engine().find("Script_Menu")) << by_key;
    }
    // The counterpart after a failure: a fresh session on the same level, where Home must leave
    // the balance at 0 and the stored index at 6.
    open(6, 4);
    lm().GameOver();
    ASSERT_TRUE(d->tap("Home"));
    EXPECT_EQ(s->engine().prefs().get_int("MyBalance"), 0);
    EXPECT_EQ(s->engine().prefs().get_int("MySelected_Level"), 6);
}

// Retry after "Out of time!" brings back the same board from its start, as Restart does.
TEST_F(Flow, RetryAfterOutOfTimeBringsBackTheSameBoardFromItsStart) {
    open(12, 4, 7);
    d->click("levelManager.Tutorial_Ok()");
    frames(1);
    // A copy of the position before any move, to compare the board with after the reload.
    const auto start = s->position();
    const auto seed = Game_Manager::Instance().Session.code().seed;
    // This pointer belongs to the scene loaded now. It is not used after the Retry below, which
    // brings in a new scene with its own objects.
    auto* play = s->engine().find_objects_of_type<game::Sandwich_Behavior>().front();
    const auto legal = legal_moves(s->position());
    ASSERT_FALSE(legal.empty());
    ASSERT_TRUE(d->swipe(legal.front().col, legal.front().row, dir_name(legal.front().dir), 60));
    while (!play->Is_InputEnabled) frames(1);
    // The move must really have changed the board. Otherwise the comparison at the end would hold
    // even if Retry reset nothing.
    ASSERT_FALSE(same_board(s->position(), start));
    // One frame takes about 0.017 s, so 0.01 s runs out on the next one. The 2.5 s that follow
    // cover the two seconds between the end of the time and the failure panel.
    Game_Manager::Instance().Session.set_time_left(0.01f);
    s->app().seconds(2.5);
    ASSERT_TRUE(shown(lm().GameOver_Panel));
    auto old = levelManager::Instance;
    ASSERT_TRUE(d->tap("Retry"));
    // Waits for the new controller, for at most 600 frames or ten seconds, so a load that never
    // happens ends in the check below.
    for (int i = 0; i < 600 && levelManager::Instance == old; ++i) frames(1);
    ASSERT_NE(levelManager::Instance, old);
    frames(1);
    EXPECT_TRUE(same_board(s->position(), start)) << "the same board, from its start";
    EXPECT_EQ(Game_Manager::Instance().Session.code().seed, seed);
    EXPECT_EQ(lm().level_id, 12);
    // The tolerance of 0.1 s leaves room for the frames the new clock has already counted, since
    // no tutorial holds it back on a second start.
    EXPECT_NEAR(Game_Manager::Instance().Level_Time(), static_cast<float>(budget_seconds(lm().GraphNo)), 0.1f) << "a full clock";
}

namespace {
// How each node of the board lies: where it stands and which way up.
std::vector<std::pair<engine::Vec3, engine::Quat>> board_look() {
    // The list follows the order of board_nodes, so two looks can be compared index by index.
    // Graph_Creation::Current must be set, which means a board has to be loaded.
    std::vector<std::pair<engine::Vec3, engine::Quat>> out;
    for (auto* node : game::board::board_nodes(*game::Graph_Creation::Current)) out.emplace_back(node->local_position, node->rotation());
    return out;
}
void expect_same_look(const std::vector<std::pair<engine::Vec3, engine::Quat>>& a,
                      const std::vector<std::pair<engine::Vec3, engine::Quat>>& b, const char* what) {
    // Stops here when the lengths differ, because the loop indexes both lists with the size of the
    // first.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_LT(glm::distance(a[i].first, b[i].first), 1e-3f) << what << ": node " << i << " stands elsewhere";
        // A quaternion and its negative describe the same rotation, so the sign of the dot product
        // is dropped. Equal rotations give 1, while a piece left turned over by half a turn gives
        // 0.
        EXPECT_NEAR(std::abs(glm::dot(a[i].second, b[i].second)), 1.0f, 1e-3f) << what << ": node " << i << " lies another way up";
    }
}
} // namespace

// A board taken back to its start in the scene that shows it (Restart, under its loading screen, and "Out of
// time!", behind its panel) looks exactly as the fresh board did: no piece that was carried, and carried back by an
// undo, stays turned over on its home cell.
TEST_F(Flow, ARestartedBoardLooksExactlyAsAFreshOne) {
    // Each route starts from its own fresh session, so what the first one did cannot affect the
    // second.
    for (const char* route : {"Restart", "Out of time"}) {
        open(12, 4, 7);
        d->click("levelManager.Tutorial_Ok()");
        frames(1);
        const auto fresh = board_look();
        auto* play = s->engine().find_objects_of_type<game::Sandwich_Behavior>().front();
        auto swipe_first_legal = [&] {
            const auto legal = legal_moves(s->position());
            ASSERT_FALSE(legal.empty());
            ASSERT_TRUE(d->swipe(legal.front().col, legal.front().row, dir_name(legal.front().dir), 60));
            while (!play->Is_InputEnabled) frames(1);
        };
        // Move, undo, move: the first piece is carried out and back, and the second move leaves
        // the board away from its start when the reset comes. The reset therefore has both a
        // returned piece and a displaced one to put right.
        swipe_first_legal();
        ASSERT_TRUE(d->click("_Undo"));
        while (!play->Is_InputEnabled) frames(1);
        swipe_first_legal();
        if (std::string(route) == "Restart") {
            ASSERT_TRUE(d->click("levelManager.Pause()"));
            ASSERT_TRUE(d->click("Restart"));
            // Two frames are far fewer than the two-second loading wait, so the board looked at is
            // still the one that was played. After the load it would be a newly built board, and
            // the comparison would prove nothing about the reset.
            frames(2);
            ASSERT_TRUE(shown(lm().Loading_Panel)) << "still the same scene";
        } else {
            Game_Manager::Instance().Session.set_time_left(0.01f);
            s->app().seconds(2.5);
            ASSERT_TRUE(shown(lm().GameOver_Panel));
        }
        EXPECT_TRUE(Game_Manager::Instance().Session.moves().empty()) << route;
        expect_same_look(board_look(), fresh, route);
    }
}

// The clock is the board's: the level counts down the time its session keeps, and every reading of it (the labels,
// the run's record) is that one value: while it runs, after a move, after a time set on the board, and after
// "Out of time!", which takes the board back to its start with a full clock.
TEST_F(Flow, TheLevelsClockIsTheBoardsOwnAtEveryStep) {
    open(12, 4, 7);
    d->click("levelManager.Tutorial_Ok()");
    auto& gm = Game_Manager::Instance();
    // A reference and not a copy, so every later reading through it sees the session as it is at
    // that moment.
    const PlaySession& session = gm.Session;
    // The two clock values are compared exactly, without a tolerance, because they must be one
    // value and not two counters that run side by side. Pass false for labels once the labels have
    // stopped following the clock.
    auto agree = [&](const char* when, bool labels = true) {
        EXPECT_EQ(gm.Level_Time(), session.time_left()) << when;
        const game::ClockFace face = game::clock_face(session.time_left());
        if (labels) EXPECT_EQ(lm().min->text + ":" + lm().sec->text, face.min + ":" + face.sec) << when;
    };
    frames(30);
    EXPECT_LT(session.time_left(), session.clock()) << "the board's clock runs";
    agree("counting");
    auto* play = s->engine().find_objects_of_type<game::Sandwich_Behavior>().front();
    const auto legal = legal_moves(s->position());
    ASSERT_FALSE(legal.empty());
    ASSERT_TRUE(d->swipe(legal.front().col, legal.front().row, dir_name(legal.front().dir), 60));
    while (!play->Is_InputEnabled) frames(1);
    agree("after a move");
    // One frame takes this to about 20.38 s, and the label rounds up to whole seconds, so it reads
    // 21.
    gm.Session.set_time_left(20.4f);
    frames(1);
    agree("set on the board");
    EXPECT_EQ(lm().sec->text, "21");
    gm.Session.set_time_left(0.01f);
    s->app().seconds(2.5);
    ASSERT_TRUE(shown(lm().GameOver_Panel));
    EXPECT_EQ(session.time_left(), session.clock()) << "the board is back at its start with a full clock";
    agree("out of time", false); // the labels keep their last text, "00:00"
    EXPECT_EQ(lm().min->text + ":" + lm().sec->text, "00:00");
}

// The last move with half a second left: the sandwich is ready in time, so the clock stands still while it is
// eaten, and the level is a success however long the eating takes; the failure never lands on the finished board.
TEST_F(Flow, ASandwichMadeInTimeIsASuccessHoweverLongTheEatingTakes) {
    open(20, 4);
    d->click("levelManager.Tutorial_Ok()");
    auto& gm = Game_Manager::Instance();
    auto* play = s->engine().find_objects_of_type<game::Sandwich_Behavior>().front();
    const auto sol = solve(s->position());
    ASSERT_TRUE(sol.solved);
    for (std::size_t i = 0; i < sol.moves.size(); ++i) {
        // The clock is cut down before the last swipe, so that move has to finish within the half
        // second that is left.
        if (i + 1 == sol.moves.size()) gm.Session.set_time_left(0.5f);
        const Move& m = sol.moves[i];
        ASSERT_TRUE(d->swipe(m.col, m.row, dir_name(m.dir), 60));
        while (!play->Is_InputEnabled) frames(1);
    }
    ASSERT_TRUE(play->sandwich_ready());
    // Four seconds are eight times what was left, so a clock still running would have reached zero
    // long before the check.
    s->app().seconds(4.0); // the player takes their time to eat
    EXPECT_GT(gm.Level_Time(), 0.0f) << "the clock stood still at the ready sandwich";
    // Whatever is left lies above 0 and at most at 0.5 s, which rounds up to one second.
    EXPECT_EQ(lm().sec->text, "01");
    EXPECT_FALSE(shown(lm().Msgs[0])) << "no time is up";
    // The finished sandwich can still be eaten after the long wait. These taps lead to the success
    // panel and to banner 1, while banner 0 would mean that time was up.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(d->tap("_TapToEat"));
    s->app().seconds(4.0);
    EXPECT_TRUE(shown(lm().LevelComplete_Panel));
    EXPECT_TRUE(shown(lm().Msgs[1])) << "done in time";
    EXPECT_FALSE(shown(lm().GameOver_Panel));
    // A failure asked for on the finished board is refused.
    lm().GameOver();
    EXPECT_FALSE(shown(lm().GameOver_Panel));
    EXPECT_TRUE(Game_Manager::Instance().Session.finished()) << "the finished board stays as it is";
}

TEST(Loading, PercentAndBarFormulas) {
    using B = game::LoadingDisplay::Bar;
    // Progress runs from 0 to 0.9, and 0.9 counts as complete, so 0.45 reads as 0.45 / 0.9 = 50%.
    // The Scaled bar follows the same ratio but ends a hair below 1, and the Offset bar adds 0.1
    // to the progress.
    struct Case {
        float progress;
        const char* text;
        float scaled, offset;
    };
    for (const Case& c : {Case{0.0f, "0%", 0.0f, 0.1f}, Case{0.45f, "50%", 0.49999f, 0.55f},
                          Case{0.9f, "100%", 0.99999f, 1.0f}}) {
        EXPECT_EQ(game::loading_percent_text(c.progress), c.text);
        EXPECT_NEAR(game::loading_bar_fill(B::Scaled, c.progress), c.scaled, 1e-5f);
        EXPECT_NEAR(game::loading_bar_fill(B::Offset, c.progress), c.offset, 1e-6f);
    }
}

TEST_F(Flow, ALoadStartedWhilePausedStartsAfterTwoRealSecondsAndABadIndexStays) {
    open(4);
    // Pausing sets the time scale to 0, so the wait of the restart below can only end if it counts
    // real time.
    d->click("levelManager.Pause()");
    engine::LogCapture log;
    lm().LoadScene(42);
    EXPECT_FALSE(shown(lm().Loading_Panel)) << "nothing names build index 42: stay";
    EXPECT_TRUE(log.count("LoadScene: build index 42 names no scene; staying here") == 1);
    auto old = levelManager::Instance;
    ASSERT_TRUE(d->click("Restart"));
    // 1.9 s lie just before the end of the two-second wait and 0.2 s more take it past, which
    // brackets the start of the load without naming its exact frame.
    s->app().seconds(1.9);
    EXPECT_FALSE(s->engine().scenes().load_pending());
    s->app().seconds(0.2);
    // By now the load may be waiting or already done, and either proves that it has started.
    EXPECT_TRUE(s->engine().scenes().load_pending() || levelManager::Instance != old);
    frames(5);
    EXPECT_NE(levelManager::Instance, old);
    EXPECT_EQ(s->engine().time().time_scale, 1.0f) << "the new controller resets the time scale";
}

TEST_F(Flow, FailureFirstMeansNoInterstitialAndASecondSuccessOnlyShowsThePanel) {
    open(1);
    lm().GameOver();
    EXPECT_TRUE(shown(lm().GameOver_Panel));
    EXPECT_TRUE(lm().is_Once_Ad);
    lm().LevelComplete();
    EXPECT_TRUE(shown(lm().LevelComplete_Panel));
    // The panel is hidden by hand so that the second LevelComplete() has to show it again.
    // Otherwise the last check would pass on what the first call left behind.
    lm().DisableObject(lm().LevelComplete_Panel);
    lm().LevelComplete();
    EXPECT_TRUE(shown(lm().LevelComplete_Panel));
}

TEST_F(Flow, InstructionsCarryTheHeaderAndTheBandLineAndTypeInRealTimeWhileFrozen) {
    open(12);
    lm().Show_Instructions();
    EXPECT_EQ(s->engine().time().time_scale, 0.0f);
    const std::string line = Game_Manager::Instance().Instructions;
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(lm().Instructions_Text->text, "Level - 13\n" + line);
    // The full text is cleared first, so what is read next can only have been typed by the
    // routine.
    lm().Instructions_Text->text.clear();
    lm().start_routine(lm().Play_InstructionsText());
    // The first character is there as soon as the routine starts, before any frame has run.
    EXPECT_EQ(lm().Instructions_Text->text, line.substr(0, 1));
    // One character follows every 0.125 s, so three waits after the first give four characters.
    // The extra 0.01 s keeps rounding from missing the third.
    s->app().seconds(0.125 * 3 + 0.01);
    EXPECT_EQ(lm().Instructions_Text->text, line.substr(0, 4)) << "real-time waits while frozen";
    d->click("levelManager.Instruction_Ok()");
    EXPECT_EQ(s->engine().time().time_scale, 1.0f);
    engine::LogCapture log;
    // An index without a banner is reported once in the log and the call returns normally.
    lm().Show_Message(7);
    EXPECT_EQ(log.count("Show_Message: no banner at index 7"), 1);
}

TEST_F(Flow, RateUsOpensTheStorePageWithTheIdentifierEncoded) {
    open(0);
    engine::Settings::global().set("app_id", "io.snack stack&x=1");
    // The identifier holds a space, an ampersand and an equals sign. Left as they are, the
    // ampersand would end the id and begin another query parameter, so they must arrive as %20,
    // %26 and %3D.
    lm().RateUs();
    // The settings are global to the process, so they are cleared before the checks. A failing
    // ASSERT then cannot leave this identifier to later tests.
    engine::Settings::global().clear();
    auto urls = s->app().platform().take_opened_urls();
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], "https://store.example.com/store/apps/details?id=io.snack%20stack%26x%3D1");
}

TEST_F(Flow, ClockLabelsRoundTheSecondsAndShowTwoDigits) {
    open(0, 4);
    auto& gm = Game_Manager::Instance();
    s->engine().time().time_scale = 0.0f; // a step then subtracts nothing
    // The session's clock holds at most this much, so longer times such as 125 s are checked
    // through clock_face alone.
    const float full = gm.Session.clock();
    struct Case {
        float left;
        const char* min;
        const char* sec;
    };
    // Whole seconds rounded up: never "00:60", and "00:00" only once no time is left.
    for (const Case& c : {Case{125.0f, "02", "05"}, Case{60.0f, "01", "00"}, Case{59.6f, "01", "00"}, Case{59.0f, "00", "59"},
                          Case{2.5f, "00", "03"}, Case{0.2f, "00", "01"}, Case{0.0f, "00", "00"}, Case{-0.5f, "00", "00"}}) {
        // The seconds are rounded up before they are split into minutes: 59.6 becomes 60 and shows
        // as 01:00, while 0.2 becomes 1. Times below zero show as 00:00.
        EXPECT_EQ(game::clock_face(c.left).min, c.min) << c.left;
        EXPECT_EQ(game::clock_face(c.left).sec, c.sec) << c.left;
        // On the level's labels, for the times its board's clock can hold.
        if (c.left > full) continue;
        // Running out of time switches this off, so it is set again for each case.
        gm.is_TimeBased = true;
        gm.Session.set_time_left(c.left);
        // With no task left the step would end the level as a success instead of counting the
        // clock.
        lm().Tasks = 1;
        lm().TimeBased_Calculation();
        EXPECT_EQ(lm().min->text, c.min) << c.left;
        EXPECT_EQ(lm().sec->text, c.sec) << c.left;
    }
}

TEST_F(Flow, OneBigStepShowsHurryUpAndTimeUpThenTheFailurePanel) {
    open(0, 4);
    auto& gm = Game_Manager::Instance();
    ASSERT_TRUE(gm.is_TimeBased);
    EXPECT_TRUE(shown(lm().timer_display));
    const float budget = gm.Level_Time();
    frames(30);
    EXPECT_EQ(gm.Level_Time(), budget) << "the clock waits while the tutorial is up";
    ASSERT_TRUE(d->click("levelManager.Tutorial_Ok()"));
    // 31 s lie just above the 30 s at which the hurry-up banner is due, so the 40 s step crosses
    // that mark and zero at once.
    gm.Session.set_time_left(31.0f);
    s->engine().time().time_scale = 400.0f; // one frame of 0.1 s counts 40 s
    s->app().frame(0.1);
    // Both banners come in the same step; the later one replaces the first on screen.
    EXPECT_TRUE(lm().IsOnce_HurryUp);
    EXPECT_FALSE(shown(lm().Msgs[2]));
    EXPECT_TRUE(shown(lm().Msgs[0]));
    EXPECT_EQ(lm().min->text, "00");
    EXPECT_EQ(lm().sec->text, "00");
    EXPECT_FALSE(gm.is_TimeBased);
    // Back to normal speed, so the two seconds before the failure panel take 120 frames: 119 fall
    // just short and 3 more pass them.
    s->engine().time().time_scale = 1.0f;
    frames(119);
    EXPECT_FALSE(shown(lm().GameOver_Panel));
    frames(3);
    EXPECT_TRUE(shown(lm().GameOver_Panel));
}

TEST_F(Flow, TimedLevelEndsInOneFlowWhenTheSandwichIsEaten) {
    open(20, 4);
    auto& gm = Game_Manager::Instance();
    // The level's stored time must equal the budget of its layout, which is where the clock
    // starts.
    EXPECT_EQ(lm().Level_Data->Level_Time, static_cast<float>(game::board::budget_seconds(lm().GraphNo)));
    EXPECT_GT(gm.Level_Time(), 0.0f);
    solve_and_eat();
    EXPECT_TRUE(gm.is_TimeBased) << "the clock runs until the sandwich is eaten";
    frames(62);
    EXPECT_TRUE(shown(lm().LevelComplete_Panel));
    frames(2);
    EXPECT_TRUE(shown(lm().Msgs[1])) << "done in time";
    EXPECT_FALSE(gm.is_TimeBased);
    EXPECT_FALSE(shown(lm().Msgs[0]));
    // 200 frames are more than three seconds, longer than the two-second delay of the failure
    // panel, so a failure still on its way would have shown by now.
    frames(200);
    EXPECT_FALSE(shown(lm().GameOver_Panel));
}

// The clock reads the budget while the tutorial is up, the budget leaves the hurry-up banner for the
// second half, and each banner replaces the one shown.
TEST_F(Flow, TheClockShowsTheBudgetAtOnceAndBannersReplaceEachOther) {
    for (int layout = 0; layout < game::board::k_layout_count; ++layout)
        EXPECT_GE(game::board::budget_seconds(layout), 60) << "hurry-up at 30 s left lies in the second half";
    open(0, 4);
    ASSERT_TRUE(shown(lm().Tutorial_Panel));
    const int budget = game::board::budget_seconds(lm().GraphNo);
    frames(30);
    // The minute reads 01 for budgets from 60 to 119 s. The seconds are budget % 60 with a leading
    // zero where needed, so a budget of 60 shows as 01:00.
    EXPECT_EQ(lm().min->text, "01") << budget;
    EXPECT_EQ(lm().sec->text, budget % 60 < 10 ? "0" + std::to_string(budget % 60) : std::to_string(budget % 60));
    d->click("levelManager.Tutorial_Ok()");
    auto& gm = Game_Manager::Instance();
    // A second of play takes the clock from 30.5 to 29.5 s, past the 30 s mark of the hurry-up
    // banner.
    gm.Session.set_time_left(30.5f);
    frames(60);
    EXPECT_TRUE(shown(lm().Msgs[2])) << "hurry up";
    gm.Session.set_time_left(0.01f);
    frames(1);
    EXPECT_TRUE(shown(lm().Msgs[0])) << "time is up";
    EXPECT_FALSE(shown(lm().Msgs[2])) << "no hurry-up drawn over time is up";
    lm().Show_Message(1);
    EXPECT_TRUE(shown(lm().Msgs[1]));
    EXPECT_FALSE(shown(lm().Msgs[0]));
}

TEST_F(Flow, NoTaskLeftSucceedsAtTheFirstStep) {
    open(0, 4);
    d->click("levelManager.Tutorial_Ok()");
    // The level counts as done when no task is left, whatever the state of the board. The banner
    // comes on the next step and the panel two seconds later, hence 121 frames.
    lm().Tasks = 0;
    frames(1);
    EXPECT_TRUE(shown(lm().Msgs[1]));
    frames(121);
    EXPECT_TRUE(shown(lm().LevelComplete_Panel));
}

TEST(AutoplayLevels, GoesOnThroughTheNextButtonAndTheLoadingScreen) {
    engine::Log::set_stderr_enabled(false);
    SessionOptions o;
    o.level = 8;
    o.seed = 2;
    Session s(o);
    Driver d(s);
    // Plays up to four levels in a row within one session. The first is already open, and the
    // others are reached from the success panel of the one before.
    for (int k = 0; k < 4; ++k) {
        std::string failure;
        if (k > 0) {
            ASSERT_TRUE(go_to_next_level(s, d, failure)) << failure;
        }
        auto r = autoplay(s, d);
        // A generated board may have no solution. That ends the run early and is not counted as a
        // failure of the level flow.
        if (r.failure == "unsolvable") break;
        ASSERT_TRUE(r.ok) << r.failure;
        EXPECT_EQ(s.engine().prefs().get_int("MySelected_Level"), 8 + k);
    }
    engine::Log::set_stderr_enabled(true);
}

// The level's music loop follows the "Music" setting: on (0) it plays from the start, off it stays silent.
TEST(LevelMusic, PlaysOnlyWhileMusicIsOn) {
    for (int music : {0, 1}) {
        SessionOptions o;
        o.level = 3;
        o.seed = 2;
        // Each setting gets its own folder, emptied beforehand, so preferences from an earlier run
        // cannot decide the result.
        o.data_dir = (std::filesystem::temp_directory_path() / ("snack-music-" + std::to_string(music))).string();
        std::filesystem::remove_all(o.data_dir);
        {
            // The setting has to be on disk before the level starts. This first session writes and
            // flushes it, then ends with the block, so the second one opens the folder afterwards
            // and reads it at its start.
            Session first(o);
            first.engine().prefs().set_int("Music", music);
            first.engine().flush_prefs();
        }
        Session s(o);
        Driver d(s);
        s.app().frames(2);
        auto* src = s.engine().find("LevelMusic");
        ASSERT_TRUE(src);
        EXPECT_EQ(src->get_component<engine::AudioSource>()->is_playing(), music == 0) << music;
        std::filesystem::remove_all(o.data_dir);
    }
}
