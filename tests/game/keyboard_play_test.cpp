// Keyboard and pad play in the real gameplay scene: a move by the keys is a swipe's move (sounds, vibration,
// stacks), a refused one is refused as a swipe is and keeps the pick, Escape puts it down, U and Backspace undo,
// H puts the ring on the hinted stack, and a pad plays as the keys do.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/focus.h"
#include "game/rules/solver.h"
#include "game/level/level_manager.h"
#include "game/state/game_manager.h"
#include "engine/ui.h"
#include "game/play/hint_behavior.h"
#include "game/play/sandwich_behavior.h"
#include "tools/lab_drive.h"
#include "tools/lab_play.h"

using namespace game::board;
using nlohmann::json;

namespace {

struct KeyboardPlay : ::testing::Test {
    std::unique_ptr<lab::Session> s;
    std::unique_ptr<lab::Driver> d;
    game::Sandwich_Behavior* play = nullptr;

    void open(int level, std::uint64_t seed) {
        d.reset();
        s.reset();
        lab::SessionOptions o;
        o.level = level;
        o.seed = seed;
        s = std::make_unique<lab::Session>(o);
        d = std::make_unique<lab::Driver>(*s);
        play = s->engine().find_objects_of_type<game::Sandwich_Behavior>().front();
        if (auto lm = game::levelManager::Instance; lm->Tutorial_Panel && lm->Tutorial_Panel->active_self()) {
            ASSERT_TRUE(d->click("levelManager.Tutorial_Ok()"));
            s->app().frame();
        }
        d->dump(); // what the start logged and played is not the moves'
    }
    engine::Focus& focus() { return s->engine().focus(); }
    // Presses and lets go of a key ("key") or a pad button ("pad"), a frame after each.
    void press(const char* device, const std::string& name) {
        std::ostringstream out;
        std::string error;
        for (const char* state : {" down", " up"}) {
            ASSERT_TRUE(d->run_line(device + (" " + name) + state, out, error)) << error;
            s->app().frame();
        }
    }
    void key(const std::string& name) { press("key", name); }
    void pad(const std::string& name) { press("pad", name); }
    // The ring put on a stack as the page's own layer would, the stack picked with Space, then the arrow that way.
    void pick_and_push(const Move& m) {
        focus().focus_cell({m.col, m.row});
        focus().set_visible(true);
        key("space");
        ASSERT_TRUE(focus().picked());
        key(dir_name(m.dir));
        s->app().frame();
    }
    void settle() {
        for (int i = 0; i < 600 && !play->Is_InputEnabled; ++i) s->app().frame();
        s->app().frames(2);
    }
    // What a player sees and hears of a move.
    static json outcome(json dump) { return {dump["stacks"], dump["sounds"], dump["vibrations"], dump["log"], dump["move_count"]}; }
};

TEST_F(KeyboardPlay, AMoveByTheKeysIsTheSwipesMove) {
    open(12, 7);
    const auto first = next_move(s->position());
    ASSERT_TRUE(first);
    ASSERT_TRUE(d->swipe(first->col, first->row, dir_name(first->dir), 60.0f));
    settle();
    const json swiped = outcome(d->dump());

    open(12, 7);
    key("right"); // the ring starts on the hinted stack
    ASSERT_EQ(focus().cell(), glm::ivec2(first->col, first->row));
    EXPECT_FALSE(focus().picked());
    key("enter");
    EXPECT_TRUE(focus().picked());
    EXPECT_EQ(play->Move_Count, 0) << "picking moves nothing";
    key(dir_name(first->dir));
    settle();
    const json keyed = d->dump();
    EXPECT_EQ(outcome(keyed), swiped);
    EXPECT_EQ(keyed["picked"], false);
    EXPECT_EQ(play->Move_Count, 1);
    // The ring went with the stack: it is on the stack that took it.
    const Position after = s->position();
    ASSERT_TRUE(focus().cell());
    const int at = after.find_cell(focus().cell()->x, focus().cell()->y);
    ASSERT_GE(at, 0);
    EXPECT_EQ(after.cells[static_cast<std::size_t>(at)].stack.size(), 2u);

    key("u");
    settle();
    EXPECT_EQ(play->Move_Count, 0) << "U undoes";
    EXPECT_EQ(focus().cell(), glm::ivec2(first->col, first->row)) << "the ring is on the stack that came back";
    key("enter");
    key(dir_name(first->dir));
    settle();
    EXPECT_EQ(play->Move_Count, 1);
    key("backspace");
    settle();
    EXPECT_EQ(play->Move_Count, 0) << "Backspace undoes";
    key("r");
    settle();
    EXPECT_EQ(play->Move_Count, 1) << "R redoes";
    EXPECT_EQ(outcome(d->dump())[0], swiped[0]) << "the redone move stands where the swipe put it";
}

TEST_F(KeyboardPlay, ARefusedMoveIsRefusedAsASwipesIsAndEscapePutsThePickDown) {
    open(12, 7);
    // A slice-topped stack beside another.
    const Position p = s->position();
    std::optional<Move> refused;
    for (const Cell& c : p.cells)
        for (Dir dir : k_dirs) {
            if (c.stack.empty() || c.to(dir) < 0) continue;
            const Cell& t = p.cells[static_cast<std::size_t>(c.to(dir))];
            if (!t.stack.empty() && c.stack.back() == Kind::Slice && t.stack.back() == Kind::Slice && !refused)
                refused = Move{c.col, c.row, dir};
        }
    ASSERT_TRUE(refused) << "the board has no slice beside a slice";
    ASSERT_TRUE(d->swipe(refused->col, refused->row, dir_name(refused->dir), 60.0f));
    s->app().frames(3);
    const json swiped = outcome(d->dump());
    EXPECT_EQ(swiped[3], json::array({"Slice & Slice", "anim 1", "anim 2"}));

    open(12, 7);
    pick_and_push(*refused);
    EXPECT_EQ(outcome(d->dump()), swiped);
    EXPECT_TRUE(focus().picked()) << "a refused move keeps the stack picked, to try another way";
    EXPECT_TRUE(play->Is_InputEnabled);
    auto lm = game::levelManager::Instance;
    key("escape");
    s->app().frames(3);
    EXPECT_FALSE(focus().picked());
    EXPECT_EQ(focus().cell(), glm::ivec2(refused->col, refused->row));
    EXPECT_EQ(game::levelManager::Instance, lm) << "the Escape that put the pick down left the level alone";
    EXPECT_EQ(d->dump()["scene"], 3);
}

TEST_F(KeyboardPlay, HPutsTheRingOnTheHintedStack) {
    open(30, 11);
    key("h");
    const json j = d->dump();
    ASSERT_TRUE(j["hint"].is_object());
    EXPECT_EQ(j["focus"], j["hint"]["cell"]);
    EXPECT_TRUE(focus().ring()) << "the ring shows";
    // Under a panel the keys leave the board alone.
    key("tab");
    const json before = d->dump()["focus"];
    ASSERT_TRUE(before.is_string());
    ASSERT_TRUE(d->click("levelManager.Pause()"));
    s->app().frame();
    const int moves = play->Move_Count;
    key("u");
    key("h");
    EXPECT_EQ(d->dump()["focus"], "Resume") << "the pause panel has the ring";
    EXPECT_EQ(play->Move_Count, moves);
    key("escape"); // the panel's close: resume
    s->app().frame();
    EXPECT_EQ(d->dump()["focus"], before) << "back on the button that was focused before the panel";
}

TEST_F(KeyboardPlay, APadPlaysAMoveAsTheKeysDo) {
    open(12, 7);
    const auto first = next_move(s->position());
    ASSERT_TRUE(first);
    pad("down"); // the d-pad starts the ring on the hinted stack
    ASSERT_EQ(focus().cell(), glm::ivec2(first->col, first->row));
    pad("a");
    ASSERT_TRUE(focus().picked());
    const char* way = first->dir == Dir::Up ? "up" : first->dir == Dir::Down ? "down" : first->dir == Dir::Left ? "left" : "right";
    pad(way);
    settle();
    EXPECT_EQ(play->Move_Count, 1);
    pad("x");
    settle();
    EXPECT_EQ(play->Move_Count, 0) << "X undoes";
    pad("back");
    settle();
    EXPECT_EQ(play->Move_Count, 1) << "Back redoes";
    pad("x");
    settle();
    pad("y");
    EXPECT_TRUE(d->dump()["hint"].is_object()) << "Y asks for a hint";
}

} // namespace

TEST(LabKeys, APlayerOfKeyLinesAloneFinishesTheLevel) {
    for (auto [level, seed] : {std::pair{3, 1}, std::pair{30, 11}, std::pair{140, 4}}) {
        SCOPED_TRACE("level " + std::to_string(level));
        std::string script;
        {
            lab::SessionOptions o;
            o.level = level;
            o.seed = static_cast<std::uint64_t>(seed);
            lab::Session s(o);
            lab::Driver d(s);
            const lab::KeyPlayResult r = lab::keyplay(s, d);
            ASSERT_TRUE(r.ok) << r.failure;
            script = r.script;
        }
        // The script holds key lines and frames, nothing else.
        std::istringstream lines(script);
        for (std::string line; std::getline(lines, line);)
            ASSERT_TRUE(line.rfind("key ", 0) == 0 || line.rfind("frames ", 0) == 0) << line;
        // A fresh session, the same lines: the same board is eaten and the success panel is up.
        lab::SessionOptions o;
        o.level = level;
        o.seed = static_cast<std::uint64_t>(seed);
        lab::Session s(o);
        lab::Driver d(s);
        std::istringstream in(script + "dump\n");
        std::ostringstream out, err;
        ASSERT_EQ(d.run_script(in, out, err), 0) << err.str();
        const json j = json::parse(out.str());
        EXPECT_EQ(j["tap_count"], 4);
        EXPECT_NE(std::find(j["active"].begin(), j["active"].end(), "LevelComplete_Panel"), j["active"].end());
        EXPECT_EQ(j["focus"], "Next") << "the success panel's ring waits on Next";
    }
}

// The level selection's "Play a code" without a pointer: Tab to its button, Enter, type the code, Enter.
TEST(CodeFieldKeys, TheCodeIsTypedAndOpenedWithTheKeysAlone) {
    lab::SessionOptions o;
    o.scene = 2;
    lab::Session s(o);
    lab::Driver d(s);
    auto key = [&](const std::string& name) {
        std::ostringstream out;
        std::string error;
        for (const char* state : {" down", " up"}) {
            ASSERT_TRUE(d.run_line("key " + name + state, out, error)) << error;
            s.app().frame();
        }
    };
    auto text = [&](const char* name) { return s.engine().find(name)->get_component<engine::Text>()->text; };
    for (int i = 0; i < 60 && d.dump()["focus"] != "PlayCode"; ++i) key("tab");
    ASSERT_EQ(d.dump()["focus"], "PlayCode");
    key("enter");
    ASSERT_TRUE(s.engine().find("Code_Panel"));
    // The panel takes the ring on its Enter: the digits typed go to the field, and Enter opens the code.
    EXPECT_EQ(d.dump()["focus"], "Key_enter");
    for (const char* k : {"1", "2", "dash", "dash", "9", "backspace", "3"}) key(k);
    EXPECT_EQ(text("Code_Field"), "12-3");
    EXPECT_EQ(d.dump()["focus"], "Key_enter");
    key("enter");
    for (int i = 0; i < 600 && !game::levelManager::Instance; ++i) s.app().frame();
    ASSERT_TRUE(game::levelManager::Instance) << "the gameplay scene opened";
    s.app().frame();
    EXPECT_EQ(game::levelManager::Instance->level_id, 11);
    EXPECT_EQ(game::Game_Manager::Instance().Session.code().seed, 3u);
}

// Escape on the menu asks "Leave the deli?": the ring starts on Stay, so Escape then Enter stays.
TEST(ExitKeys, TheExitDialogsRingStartsOnStay) {
    lab::SessionOptions o;
    o.scene = 0;
    lab::Session s(o);
    lab::Driver d(s);
    auto key = [&](const std::string& name) {
        std::ostringstream out;
        std::string error;
        for (const char* state : {" down", " up"}) {
            ASSERT_TRUE(d.run_line("key " + name + state, out, error)) << error;
            s.app().frame();
        }
    };
    s.app().frames(10);
    auto* consent = s.engine().find("Concent");
    if (consent && consent->active_in_hierarchy()) ASSERT_TRUE(d.click("Script_Menu.Concent_Agree()"));
    s.app().frames(2);
    key("tab");
    key("escape");
    ASSERT_NE(s.engine().find("Exit"), nullptr) << "the exit dialog is up";
    EXPECT_EQ(d.dump()["focus"], "ExitNo");
    key("enter");
    EXPECT_EQ(s.engine().find("Exit"), nullptr) << "Stay closed the dialog";
    EXPECT_FALSE(s.engine().platform().quit_requested());
}

// The keys hear why a move was not made, as the browser's grid does: an arrow off the board's edge.
TEST_F(KeyboardPlay, AnArrowOffTheEdgeSaysThereIsNoStackThatWay) {
    open(12, 7);
    const Position p = s->position();
    std::optional<Move> off;
    for (const Cell& c : p.cells)
        for (Dir dir : k_dirs)
            if (!c.stack.empty() && c.to(dir) < 0 && !off) off = Move{c.col, c.row, dir};
    ASSERT_TRUE(off);
    d->dump(); // what was said before
    pick_and_push(*off);
    const json said = d->dump()["said"];
    const std::string where = off->dir == Dir::Up ? "above" : off->dir == Dir::Down ? "below"
                              : off->dir == Dir::Left ? "to the left" : "to the right";
    EXPECT_NE(std::find(said.begin(), said.end(), "No stack " + where), said.end()) << said.dump();
    EXPECT_EQ(play->Move_Count, 0);
}
