// Board codes in play: a level's start takes its seed from a code or draws one, the pause panel shows the
// code, the code opens that very board again, and Restart brings back the board from its start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui.h"
#include "game/rules/board_code.h"
#include "game/rules/board_model.h"
#include "game/frontend/board_code_entry.h"
#include "game/level/level_manager.h"
#include "game/play/sandwich_behavior.h"
#include "game/state/game_manager.h"
#include "tools/lab_drive.h"

namespace {

// Keeps only what lies in each cell, in the order of the position's cells. Two results are equal
// when every cell holds the same kinds in the same order, so the tests compare boards by their
// pieces and not by anything else a Position carries.
std::vector<std::vector<game::board::Kind>> stacks_of(const game::board::Position& p) {
    std::vector<std::vector<game::board::Kind>> out;
    for (const auto& c : p.cells) out.push_back(c.stack);
    return out;
}

// Reads the code as the player sees it: pauses, steps a frame, copies the label's text, then
// resumes so the test can go on with the level. A missing label gives an empty string, which fails
// the caller's comparison instead of crashing on a null pointer. It needs a level in play.
std::string pause_code(lab::Session& s, lab::Driver& d) {
    d.click("levelManager.Pause()");
    s.app().frame();
    auto* label = s.engine().find("Board_Code");
    const std::string text = label ? label->get_component<engine::Text>()->text : "";
    d.click("levelManager.Pause_Resume()");
    s.app().frame();
    return text;
}

} // namespace

TEST(BoardCodes, AFreshBoardsCodeOpensThatBoardAgain) {
    engine::Log::set_stderr_enabled(false);
    for (int level : {3, 40, 120, 250}) {
        // These outlive the inner block on purpose: the first session is gone before the second
        // opens, so only the code's text and the copied position pass from one to the other.
        std::uint64_t seed = 0;
        game::board::Position first;
        std::string shown;
        {
            lab::SessionOptions o;
            // No seed is set, so the level's start has to draw one itself.
            o.level = level;
            lab::Session s(o);
            lab::Driver d(s);
            d.click("levelManager.Tutorial_Ok()");
            seed = game::Game_Manager::Instance().Session.code().seed;
            EXPECT_EQ(game::Game_Manager::Instance().Session.code().level, level);
            EXPECT_LT(seed, static_cast<std::uint64_t>(game::board::k_fresh_seeds));
            // Taken before any swipe, so it is the board from its start, which is what a code
            // opens.
            first = s.position();
            shown = pause_code(s, d);
            // The code's level is the number the level screen shows.
            EXPECT_EQ(shown, "Board " + game::levelManager::Instance->DisplayLevel_Text->text + "-" + std::to_string(seed));
        }
        // Levels count from 0 in the options and from 1 in the code: level 3 with seed 17 reads
        // "Board 4-17".
        EXPECT_EQ(shown, "Board " + std::to_string(level + 1) + "-" + std::to_string(seed));
        // Skips the six characters of "Board ". The parser turns the shown level back into the one
        // counted from 0, so "4-17" gives level 3 and can go straight into the options.
        const auto read = game::board::parse_board_code(shown.substr(6));
        ASSERT_TRUE(read.code) << shown;
        lab::SessionOptions again;
        again.level = read.code->level;
        again.seed = read.code->seed;
        lab::Session s(again);
        EXPECT_EQ(stacks_of(s.position()), stacks_of(first)) << "level " << level << " seed " << seed;
    }
    engine::Log::set_stderr_enabled(true);
}

TEST(BoardCodes, RestartBringsBackTheBoardFromItsStart) {
    lab::SessionOptions o;
    o.level = 30;
    o.seed = 9;
    lab::Session s(o);
    lab::Driver d(s);
    d.click("levelManager.Tutorial_Ok()");
    s.app().frame();
    const auto start = stacks_of(s.position());
    // This pointer belongs to the scene that Restart replaces, so it is used only before the
    // restart.
    auto* play = s.engine().find_objects_of_type<game::Sandwich_Behavior>().front();
    for (int k = 0; k < 2; ++k) {
        // Asked again on each round, because the first move changes which moves are legal.
        const auto legal = game::board::legal_moves(s.position());
        ASSERT_FALSE(legal.empty());
        ASSERT_TRUE(d.swipe(legal.front().col, legal.front().row, game::board::dir_name(legal.front().dir), 60));
        // Steps until input is taken again, so the second swipe does not come while the first move
        // is still running. The limit of 300 frames keeps a stuck move from hanging the test.
        for (int i = 0; i < 300 && !play->Is_InputEnabled; ++i) s.app().frame();
    }
    ASSERT_EQ(play->Move_Count, 2);
    // Without a real change here, finding the start position after Restart would prove nothing.
    ASSERT_NE(stacks_of(s.position()), start);

    ASSERT_TRUE(d.click("levelManager.Pause()"));
    s.app().frame();
    // The load takes some frames, and a changed instance is the sign that it happened, so the old
    // one is held for comparison.
    auto old = game::levelManager::Instance;
    ASSERT_TRUE(d.click("Restart"));
    for (int i = 0; i < 600 && game::levelManager::Instance == old; ++i) s.app().frame();
    ASSERT_NE(game::levelManager::Instance, old) << "the level loaded again";
    s.app().frame();
    EXPECT_EQ(stacks_of(s.position()), start);
    EXPECT_EQ(game::Game_Manager::Instance().Session.code().seed, 9u);
    EXPECT_EQ(pause_code(s, d), "Board 31-9");
}

// A link (or the desktop's command line) opens a board for this run: the stored level stays as it was, on disk
// too; Restart brings that board back, and the next level start without one is the stored level's.
TEST(BoardCodes, ABoardOpenedForThisRunOnlyLeavesTheStoredLevelAsItWas) {
    namespace fs = std::filesystem;
    // The process id keeps runs at the same time out of each other's folder; the removal below
    // clears what an earlier process with the same id may have left.
    const fs::path dir = fs::temp_directory_path() / ("snackstack-link-board-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "prefs.txt") << engine::encode_prefs({{"MySelected_Level", 42}});
    // Reads the file itself, not the session's values. An unreadable file or a missing key gives
    // -1, which cannot pass for the stored 42.
    const auto stored = [&] {
        std::ifstream in(dir / "prefs.txt");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto values = engine::decode_prefs(text);
        return values && values->count("MySelected_Level") ? std::get<std::int32_t>(values->at("MySelected_Level")) : -1;
    };
    {
        lab::SessionOptions o;
        o.data_dir = dir.string();
        o.level = 0;
        o.seed = 1;
        o.level_from = game::RunLevel::ThisRunOnly;
        lab::Session s(o);
        lab::Driver d(s);
        d.click("levelManager.Tutorial_Ok()");
        s.app().frame();
        EXPECT_EQ(pause_code(s, d), "Board 1-1");
        EXPECT_EQ(s.engine().prefs().get_int("MySelected_Level"), 42);

        ASSERT_TRUE(d.click("levelManager.Pause()"));
        s.app().frame();
        auto old = game::levelManager::Instance;
        ASSERT_TRUE(d.click("Restart"));
        for (int i = 0; i < 600 && game::levelManager::Instance == old; ++i) s.app().frame();
        ASSERT_NE(game::levelManager::Instance, old);
        s.app().frame();
        EXPECT_EQ(pause_code(s, d), "Board 1-1") << "Restart brings back the linked board";

        old = game::levelManager::Instance;
        old->LoadScene(3);
        for (int i = 0; i < 600 && game::levelManager::Instance == old; ++i) s.app().frame();
        ASSERT_NE(game::levelManager::Instance, old);
        EXPECT_EQ(game::levelManager::Instance->level_id, 0) << "the linked board is the one in play until it is left";
        // Left for the menu: a start without a link plays the stored level.
        game::levelManager::Instance->LoadScene(0);
        // Here the wait is for no level controller at all: the menu has none, so the linked board
        // has been left before the gameplay scene is loaded again.
        for (int i = 0; i < 600 && game::levelManager::Instance; ++i) s.app().frame();
        s.engine().scenes().load_now(3);
        s.app().frame();
        EXPECT_EQ(game::levelManager::Instance->level_id, 42) << "a start without a link plays the stored level";
    }
    // Checked after the session has closed, so a write made on its way out would show as well.
    EXPECT_EQ(stored(), 42);
    fs::remove_all(dir);
}

TEST(BoardCodes, PlayACodeTakesDigitsAndOneDashAndOpensThatBoard) {
    game::board::Position expected;
    {
        // The board to expect comes from a session opened directly with level 11 and seed 3, the
        // same board that the typed "12-3" names.
        lab::SessionOptions o;
        o.level = 11; // the level screen's "12"
        o.seed = 3;
        lab::Session s(o);
        expected = s.position();
    }
    lab::SessionOptions o;
    o.scene = 2;
    lab::Session s(o);
    lab::Driver d(s);
    auto text = [&](const char* name) { return s.engine().find(name)->get_component<engine::Text>()->text; };
    // One character for each key, with '<' for erase: "9<3" clicks Key_9, Key_erase and Key_3. A
    // failed ASSERT_TRUE leaves only this lambda, and the test itself goes on.
    auto keys = [&](const std::string& names) {
        for (char c : names) ASSERT_TRUE(d.click(c == '-' ? "Key_dash" : c == '<' ? "Key_erase" : std::string("Key_") + c));
    };
    ASSERT_TRUE(d.click("PlayCode"));
    s.app().frame();
    EXPECT_EQ(text("Code_Field"), "level-seed");
    ASSERT_TRUE(d.click("Key_enter"));
    EXPECT_EQ(text("Code_Error"), "Type a board code, like 12-3");
    keys("12-");
    ASSERT_TRUE(d.click("Key_enter"));
    EXPECT_EQ(text("Code_Error"), "A level, one dash and a seed, like 12-3");
    keys("-");
    EXPECT_EQ(text("Code_Field"), "12-") << "a second dash is not taken";
    EXPECT_EQ(text("Code_Error"), "One dash only: level, dash, seed");
    // The field goes from "12-" to "12-9", back to "12-" and on to "12-3". Keys that are taken
    // also clear the message the second dash left.
    keys("9<3");
    EXPECT_EQ(text("Code_Field"), "12-3");
    EXPECT_EQ(text("Code_Error"), "");
    // A key the field does not take is refused the same way.
    s.engine().find_objects_of_type<game::Board_Code_Entry>().front()->Type('x');
    EXPECT_EQ(text("Code_Field"), "12-3");
    EXPECT_EQ(text("Code_Error"), "Only digits and one dash, like 12-3");

    // Different from the code's level 11, so a code that overwrote the stored level would be
    // noticed.
    s.engine().prefs().set_int("MySelected_Level", 5);
    ASSERT_TRUE(d.click("Key_enter"));
    for (int i = 0; i < 600 && !game::levelManager::Instance; ++i) s.app().frame();
    ASSERT_TRUE(game::levelManager::Instance) << "the gameplay scene opened";
    s.app().frame();
    EXPECT_EQ(s.engine().prefs().get_int("MySelected_Level"), 5) << "a code changes no stored level";
    EXPECT_TRUE(game::Game_Manager::Instance().Board_Visit) << "kept as a linked board";
    EXPECT_EQ(game::levelManager::Instance->level_id, 11);
    EXPECT_EQ(game::levelManager::Instance->DisplayLevel_Text->text, "12") << "the level the code names";
    EXPECT_EQ(game::Game_Manager::Instance().Session.code().seed, 3u);
    EXPECT_EQ(stacks_of(s.position()), stacks_of(expected));
}

TEST(BoardCodes, AWrongCodeStaysOnTheScreenWithItsReason) {
    lab::SessionOptions o;
    o.scene = 2;
    lab::Session s(o);
    lab::Driver d(s);
    ASSERT_TRUE(d.click("PlayCode"));
    s.app().frame();
    // Types "9999999-1": well formed, but its level is past the highest one, so the refusal comes
    // from the range and not from the shape.
    for (const char* key : {"Key_9", "Key_9", "Key_9", "Key_9", "Key_9", "Key_9", "Key_9", "Key_dash", "Key_1", "Key_enter"})
        ASSERT_TRUE(d.click(key));
    // Gives a load time to show itself; checked at once, a missing level controller would say
    // little.
    s.app().frames(200);
    EXPECT_FALSE(game::levelManager::Instance);
    EXPECT_EQ(s.engine().find("Code_Error")->get_component<engine::Text>()->text, "Levels go from 1 to 1000001");
    ASSERT_TRUE(d.click("Close"));
    s.app().frame();
    EXPECT_FALSE(s.engine().find("Code_Panel"));
}

// The physical keyboard types into the field too: digits (the number row and the keypad), the dash, Backspace and
// Enter; with the field closed the same keys type nothing.
TEST(BoardCodes, PlayACodeTakesThePhysicalKeyboard) {
    lab::SessionOptions o;
    o.scene = 2;
    lab::Session s(o);
    lab::Driver d(s);
    auto& p = s.app().platform();
    auto text = [&](const char* name) { return s.engine().find(name)->get_component<engine::Text>()->text; };
    // A frame passes with the key down and another with it up, so the same key pressed twice
    // counts as two presses.
    auto press = [&](engine::Key k) {
        p.key(k, true);
        s.app().frame();
        p.key(k, false);
        s.app().frame();
    };
    // Pressed while the field is still closed; a 4 kept from here would show up in the field once
    // it opens.
    press(engine::Key::Digit4);
    ASSERT_TRUE(d.click("PlayCode"));
    s.app().frame();
    EXPECT_EQ(text("Code_Field"), "level-seed") << "nothing typed before the field opened";
    // The field runs "13-9", "13-" after Backspace, then "13-3". The last dash is refused, which
    // leaves the text alone and sets the message.
    for (engine::Key k : {engine::Key::Digit1, engine::Key::Digit3, engine::Key::Dash, engine::Key::Digit9, engine::Key::Backspace,
                          engine::Key::Digit3, engine::Key::Dash})
        press(k);
    EXPECT_EQ(text("Code_Field"), "13-3");
    EXPECT_EQ(text("Code_Error"), "One dash only: level, dash, seed");
    // The message about the dash is still showing, but the field holds a whole code, and that is
    // what Enter goes by.
    press(engine::Key::Enter);
    for (int i = 0; i < 600 && !game::levelManager::Instance; ++i) s.app().frame();
    ASSERT_TRUE(game::levelManager::Instance) << "Enter opened the board";
    s.app().frame();
    EXPECT_EQ(game::levelManager::Instance->DisplayLevel_Text->text, "13");
    EXPECT_EQ(game::Game_Manager::Instance().Session.code().seed, 3u);
}
