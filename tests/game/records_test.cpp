// The success panel's moves and the board's fewest, each level's record and its mark on level selection, and
// today's board from the menu: the same board for the date, the streak, and the line shared.
#include <gtest/gtest.h>

#include "engine/prefs.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "game/frontend/script_level_selection.h"
#include "game/level/level_manager.h"
#include "game/play/sandwich_behavior.h"
#include "game/rules/daily.h"
#include "game/rules/solver.h"
#include "game/scenes/sprites.h"
#include "game/state/game_manager.h"
#include "game/state/records.h"
#include "tools/lab_drive.h"
#include "tools/lab_play.h"

using game::Sandwich_Behavior;
using namespace game::board;
using json = nlohmann::json;

namespace {

// An empty level or seed is passed on as empty, not as zero: the record test asks for scene 3 with
// level 2 and seed 5, while the daily test starts at scene 0 with neither set.
lab::SessionOptions options(int scene, std::optional<int> level, std::optional<std::uint64_t> seed) {
    lab::SessionOptions o;
    o.scene = scene;
    o.level = level;
    o.seed = seed;
    return o;
}

// Polled between frames, so it has to answer false while no level manager or panel exists; the
// pointer checks come before the call for that reason.
bool panel_up() {
    auto lm = game::levelManager::Instance;
    return lm && lm->LevelComplete_Panel && lm->LevelComplete_Panel->active_self();
}

// The solution swiped, its first move undone and redone on the way; then the four bites and the panel.
void play_with_a_redo(lab::Session& s, lab::Driver& d) {
    d.close_tutorial();
    // Solved once, before the first swipe. The list stays valid through the undo and redo, because
    // the redo puts the board back to where the first move left it.
    const SolveResult sol = solve(s.position());
    ASSERT_TRUE(sol.solved);
    for (std::size_t k = 0; k < sol.moves.size(); ++k) {
        const Move& m = sol.moves[k];
        ASSERT_TRUE(d.swipe(m.col, m.row, dir_name(m.dir), 60));
        s.app().frames(60);
        // Only the first move takes this detour. It leaves the board unchanged but adds one to the
        // moves counted, which the caller relies on.
        if (k == 0) {
            ASSERT_TRUE(d.click("_Undo"));
            s.app().frames(60);
            ASSERT_TRUE(d.click("_Redo"));
            s.app().frames(60);
        }
    }
    for (int tap = 0; tap < 4; ++tap) {
        ASSERT_TRUE(d.click("_TapToEat"));
        s.app().frames(5);
    }
    // Waits up to 600 frames and stops as soon as the panel shows; the assertion after it turns a
    // timeout into a failure.
    for (int i = 0; i < 600 && !panel_up(); ++i) s.app().frame();
    ASSERT_TRUE(panel_up());
}

// Looks for a substring in the serialized texts, so a match may be part of a longer text. The
// library writes non-ASCII characters as they are by default, so the middle dot matches; a quote
// or backslash in the text would be escaped there.
bool shows(const json& dump, const std::string& text) { return dump["texts"].dump().find(text) != std::string::npos; }

} // namespace

TEST(Records, TheSuccessPanelSaysTheMovesAndTheFewestAndEachLevelKeepsItsRecord) {
    lab::Session s(options(3, 2, 5));
    lab::Driver d(s);
    // Read before play changes the position. Each move puts one stack onto another, so seven
    // stacks need six moves to become one.
    const int fewest = s.position().stack_count() - 1;
    play_with_a_redo(s, d);
    json dump = d.dump();
    // With a fewest of 6, the first move counts 1, the undo takes nothing off, the redo makes 2
    // and the other five moves make 7.
    EXPECT_EQ(dump["moves"], fewest + 1) << "the move undone was played, and its redo too";
    EXPECT_EQ(dump["fewest"], fewest);
    EXPECT_TRUE(shows(dump, std::to_string(fewest + 1) + " moves \u00b7 best " + std::to_string(fewest))) << dump["texts"];
    EXPECT_FALSE(shows(dump, "In the fewest moves!"));
    auto& prefs = s.engine().prefs();
    game::records::LevelRecord r = game::records::level_record(prefs, 2);
    EXPECT_EQ(r.best, fewest + 1);
    // Equal to the overall best because this play used no hint.
    EXPECT_EQ(r.best_without_hints, fewest + 1);
    EXPECT_FALSE(r.in_fewest);

    // The next level straight through: in the fewest, and marked so.
    std::string failure;
    ASSERT_TRUE(lab::go_to_next_level(s, d, failure)) << failure;
    const lab::PlayResult played = lab::autoplay(s, d);
    ASSERT_TRUE(played.ok) << played.failure;
    dump = d.dump();
    EXPECT_EQ(dump["moves"], dump["fewest"]);
    EXPECT_TRUE(shows(dump, "In the fewest moves!"));
    EXPECT_TRUE(game::records::level_record(prefs, 3).in_fewest);
    // Levels 2 and 3 are both finished, but only level 3 was done without an extra move.
    EXPECT_EQ(game::records::totals(prefs).finished, 2);
    EXPECT_EQ(game::records::totals(prefs).in_fewest, 1);

    // Level selection shows both at a glance, and says them.
    s.engine().scenes().load_now(2);
    s.app().frames(2);
    auto* selection = s.engine().find_objects_of_type<game::Script_LevelSelection>().front();
    struct Want {
        int level;
        bool active;
        int sprite;
        const char* label;
    };
    // Levels are indexes from zero and labels count from one, so index 1 reads "Level 2". That one
    // was never played: its mark is hidden and its sprite value of 0 is not compared.
    for (const Want& w : {Want{1, false, 0, "Level 2"}, Want{2, true, game::sprite::Selected, "Level 3, finished"},
                          Want{3, true, game::sprite::Star, "Level 4, finished in the fewest moves"}}) {
        engine::Button* b = selection->Level[static_cast<std::size_t>(w.level)].get();
        const engine::GameObject* mark = b->game_object().find_child("Record");
        // The mark must exist even on an unfinished level, where it is merely inactive; the
        // assertion also guards the dereference below.
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->active_self(), w.active) << w.label;
        if (w.active) EXPECT_EQ(mark->get_component<engine::Image>()->sprite, w.sprite) << w.label;
        EXPECT_EQ(b->label, w.label);
    }
}

TEST(Records, TodaysBoardFromTheMenuKeepsTheStreakAndSharesOneLine) {
    // The streak is the one expected after that date's board is finished.
    struct Day {
        const char* date;
        int streak;
    };
    lab::Session s(options(0, std::nullopt, std::nullopt));
    lab::Driver d(s);
    // The result is ignored on purpose, so the test goes on when the question does not appear.
    d.click("Script_Menu.Concent_Agree()"); // the first run's question, where it is asked
    s.app().frames(2);
    auto& gm = game::Game_Manager::Instance();
    // Two days in a row, the second played twice, then a day missed.
    for (const Day& day : {Day{"2027-01-03", 1}, Day{"2027-01-04", 2}, Day{"2027-01-04", 2}, Day{"2027-01-06", 1}}) {
        // Stands in for the calendar date and must be set before the menu button is clicked, since
        // the board and the streak follow from it.
        engine::Settings::global().set("today", day.date);
        // Worked out from the date apart from the game, so it serves both to tell when the right
        // board is up and to check it.
        const BoardCode code = daily_board(day_number(*parse_date(day.date)));
        ASSERT_TRUE(d.click("Today")) << day.date;
        // The manager is tested first, then an active session, then its code, so a session holding
        // another board does not end the wait.
        for (int i = 0; i < 600 && !(game::levelManager::Instance && Sandwich_Behavior::session().active() &&
                                     Sandwich_Behavior::session().code() == code);
             ++i)
            s.app().frame();
        s.app().frames(2);
        ASSERT_EQ(Sandwich_Behavior::session().code(), code) << day.date << ": the day's board";
        const lab::PlayResult played = lab::autoplay(s, d);
        ASSERT_TRUE(played.ok) << played.failure;
        EXPECT_TRUE(d.click("Share"));
        const std::string moves = std::to_string(played.moves);
        // The same number stands for moves and best, as autoplay is expected to finish in the
        // fewest. A six-move board on the second date gives "6 moves (best 6)", "no hints" and "2
        // days in a row", then the code.
        EXPECT_EQ(gm.Shared_Line, std::string("Snack Stack \u00b7 ") + day.date + " \u00b7 " + moves + " moves (best " + moves +
                                      ") \u00b7 no hints \u00b7 " + std::to_string(day.streak) +
                                      (day.streak == 1 ? " day" : " days") + " in a row " + format_board_code(code));
        EXPECT_EQ(d.dump()["shared"], gm.Shared_Line);
        std::string failure;
        ASSERT_TRUE(lab::close_full_screen_ad(s, d, failure)) << failure;
        ASSERT_TRUE(d.click("Home"));
        // The menu's button has to be back before the next round clicks it.
        for (int i = 0; i < 600 && s.engine().find("Today") == nullptr; ++i) s.app().frame();
        s.app().frames(2);
    }
    EXPECT_EQ(s.engine().prefs().get_int("MySelected_Level"), 0) << "today's board moves the player's own level on not at all";
    const Streak st = game::records::streak(s.engine().prefs());
    // The 5th was missed, so the 6th starts again at 1, while the longest keeps the 2 reached on
    // the 4th.
    EXPECT_EQ(st.current, 1);
    EXPECT_EQ(st.longest, 2);
    // 20821 is the day number of 2027-01-03, the first board finished above.
    EXPECT_FALSE(game::records::level_record(s.engine().prefs(), daily_board(20821).level).finished())
        << "today's board keeps the day, not a level's record";
    // The settings are global and outlive this session, so a date left here would reach later
    // tests.
    engine::Settings::global().erase("today");
}
