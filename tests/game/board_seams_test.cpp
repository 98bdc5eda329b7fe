// The board in play outlasts its scene: the shop and back, a scene built again, a new run on the stored board.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui.h"
#include "game/board/board_store.h"
#include "game/rules/play_session.h"
#include "game/rules/solver.h"
#include "game/frontend/script_item_selection.h"
#include "game/level/level_manager.h"
#include "game/play/sandwich_behavior.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"
#include "game/state/start_run.h"
#include "tools/lab_checks.h"
#include "tools/lab_drive.h"

using game::Sandwich_Behavior;
using namespace game::board;

namespace {

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        char tmpl[] = "/tmp/snack-seams-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

lab::SessionOptions options(std::optional<int> level, std::optional<std::uint64_t> seed, const std::string& dir = "") {
    lab::SessionOptions o;
    o.level = level;
    o.seed = seed;
    o.data_dir = dir;
    return o;
}

// The first `n` moves of a solution, swiped as a player would; the store is written at the frame's end.
std::vector<Move> play_moves(lab::Session& s, lab::Driver& d, int n) {
    d.close_tutorial();
    const SolveResult sol = solve(s.position());
    EXPECT_TRUE(sol.solved && static_cast<int>(sol.moves.size()) > n);
    std::vector<Move> made;
    for (int k = 0; k < n; ++k) {
        const Move& m = sol.moves[static_cast<std::size_t>(k)];
        EXPECT_TRUE(d.swipe(m.col, m.row, dir_name(m.dir), 60));
        s.app().frames(60);
        made.push_back(m);
    }
    return made;
}

// The rest of a solution from here, swiped: true once the sandwich is ready.
bool make_the_sandwich(lab::Session& s, lab::Driver& d) {
    d.close_tutorial();
    const SolveResult sol = solve(s.position());
    for (const Move& m : sol.moves) {
        if (!d.swipe(m.col, m.row, dir_name(m.dir), 60)) return false;
        s.app().frames(60);
    }
    return sol.solved && Sandwich_Behavior::session().finished();
}

// Steps until another level controller is up (a scene load), then its first frame.
bool wait_for_level(lab::Session& s, const engine::Ref<game::levelManager>& old) {
    for (int i = 0; i < 600; ++i) {
        if (game::levelManager::Instance && game::levelManager::Instance != old) {
            s.app().frames(2);
            return true;
        }
        s.app().frame();
    }
    return false;
}

// The shop from the level, and its Back: true once the level is up again.
bool shop_and_back(lab::Session& s, lab::Driver& d) {
    auto old = game::levelManager::Instance;
    if (!d.tap("_Inventory")) return false;
    for (int i = 0; i < 600 && s.engine().find_objects_of_type<game::Script_ItemSelection>().empty(); ++i) s.app().frame();
    return d.tap("Back") && wait_for_level(s, old);
}

// What the player sees and what the session holds agree, and both are `moves` from the board's start.
void expect_board(const lab::Session& s, const BoardCode& code, const std::vector<Move>& moves) {
    const PlaySession& session = Sandwich_Behavior::session();
    EXPECT_EQ(session.code(), code);
    EXPECT_EQ(session.moves(), moves);
    PlaySession fresh = session;
    ASSERT_TRUE(fresh.replay(moves));
    EXPECT_TRUE(same_board(session.position(), fresh.position()));
    const auto diff = lab::position_differences(session.position(), s.scene_position());
    EXPECT_TRUE(diff.empty()) << diff.front();
    EXPECT_TRUE(lab::board_invariant_errors(s).empty());
}

} // namespace

TEST(BoardSeams, TheShopAndBackAndABuiltAgainSceneShowTheBoardWhereItWasLeft) {
    lab::Session s(options(30, 9));
    lab::Driver d(s);
    const std::vector<Move> made = play_moves(s, d, 2);
    ASSERT_TRUE(shop_and_back(s, d));
    expect_board(s, {30, 9}, made);
    EXPECT_EQ(s.engine().find_objects_of_type<Sandwich_Behavior>().front()->Move_Count, 2);
    // The scene built again (as a new layout of the screen builds it), and the game plays on from there.
    s.engine().scenes().load_now(3);
    s.app().frames(2);
    expect_board(s, {30, 9}, made);
    play_moves(s, d, 1);
    EXPECT_EQ(Sandwich_Behavior::session().moves().size(), 3u);
}

TEST(BoardSeams, ANewRunTakesUpTheStoredBoardAndAnAskedForBoardStartsFresh) {
    TempDir dir;
    std::vector<Move> made;
    {
        lab::Session s(options(30, 9, dir.path.string()));
        lab::Driver d(s);
        made = play_moves(s, d, 2);
        s.app().frame();
    }
    {
        // No level, no seed: the stored level and its board, where it was left.
        lab::Session s(options(std::nullopt, std::nullopt, dir.path.string()));
        expect_board(s, {30, 9}, made);
    }
    {
        // The lab's own drive command opens it too.
        const std::string cmd = std::string(SNACK_LAB_PATH) + " drive --data-dir " + dir.path.string() +
                                " --scene 3 2>/dev/null <<'EOF'\ndump\nEOF";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        std::array<char, 4096> buf{};
        while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
        pclose(p);
        EXPECT_NE(out.find("\"move_count\":2"), std::string::npos) << out.substr(0, 400);
    }
    {
        // Asked for by its code, the board starts from its start.
        lab::Session s(options(30, 9, dir.path.string()));
        expect_board(s, {30, 9}, {});
    }
}

TEST(BoardSeams, AFinishedOrSkippedLevelStartsAFreshBoard) {
    TempDir dir;
    {
        lab::Session s(options(0, 1, dir.path.string()));
        lab::Driver d(s);
        ASSERT_TRUE(make_the_sandwich(s, d));
        ASSERT_TRUE(Sandwich_Behavior::session().finished());
        s.app().frame();
        EXPECT_FALSE(kept_board(s.engine().prefs(), 0, false)) << "the finished board is not kept";
    }
    {
        lab::Session s(options(std::nullopt, std::nullopt, dir.path.string()));
        EXPECT_TRUE(Sandwich_Behavior::session().moves().empty()) << "a finished board is not taken up";
    }
    std::uint64_t dealt = 0;
    {
        lab::Session s(options(30, 9, dir.path.string()));
        lab::Driver d(s);
        play_moves(s, d, 1);
        // What a paid skip does: a new board of the level in play, in the scene of its build index 1.
        auto old = game::levelManager::Instance;
        game::ask_new_board(s.engine());
        old->LoadScene(1);
        ASSERT_TRUE(wait_for_level(s, old));
        dealt = Sandwich_Behavior::session().code().seed;
        EXPECT_NE(dealt, 9u);
        EXPECT_EQ(Sandwich_Behavior::session().code().level, 30);
        EXPECT_TRUE(Sandwich_Behavior::session().moves().empty());
        s.app().frame();
    }
    lab::Session s(options(std::nullopt, std::nullopt, dir.path.string()));
    EXPECT_EQ(Sandwich_Behavior::session().code(), (BoardCode{30, dealt})) << "the new board took the skipped one's place";
    EXPECT_TRUE(Sandwich_Behavior::session().moves().empty());
}

TEST(BoardSeams, ABadStoredRecordStartsAFreshBoardWithOneLogLineAndLosesNoOther) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> values;
        int scene = 3;
    };
    // Each on level 30's board 9, whose first move is known good; the bad value replaces a good one. The
    // "Board_..." records are the one board a version before kept; the "Board0_..." ones a kept board of now.
    const std::vector<std::pair<std::string, int>> old_good{
        {"Board_Level", 30}, {"Board_Seed_Low", 9}, {"Board_Seed_High", 0}, {"Board_Moves", 0}};
    const std::vector<std::pair<std::string, int>> kept_good{{"Board0_Level", 30}, {"Board0_Seed_Low", 9},
                                                             {"Board0_Seed_High", 0}, {"Board0_Mode", 0},
                                                             {"Board0_Used", 1}, {"Board0_Moves", 0}};
    const Case cases[] = {
        {"too many moves", {{"Board_Moves", 999}}},
        {"a negative move", {{"Board_Moves", 1}, {"Board_Move0", -5}}},
        {"a move past any value", {{"Board_Moves", 1}, {"Board_Move0", 1 << 20}}},
        {"a move off the board", {{"Board_Moves", 1}, {"Board_Move0", (9 << 10) | (9 << 2)}}},
        {"a level out of range", {{"Board_Level", -7}}},
        {"a kept board's mode", {{"Board0_Mode", 7}}},
        {"a kept board's moves", {{"Board0_Moves", 1}, {"Board0_Move0", -1}}},
        {"a timed board without its clock", {{"Board0_Mode", 1}}, 4},
        {"a kept board cut short", {{"Board0_Seed_High", 0}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const bool old = std::string(c.values.front().first).rfind("Board_", 0) == 0;
        engine::PrefMap map{{"MySelected_Level", 30},
                            // Another level's board, kept: it is not lost by the bad record.
                            {"Board1_Level", 12}, {"Board1_Seed_Low", 4}, {"Board1_Seed_High", 0}, {"Board1_Mode", 0},
                            {"Board1_Used", 2}, {"Board1_Moves", 0}};
        for (const auto& [key, value] : old ? old_good : kept_good) map[key] = value;
        for (const auto& [key, value] : c.values) map[key] = value;
        if (std::string(c.what) == "a kept board cut short") map.erase("Board0_Seed_High");
        std::string error;
        ASSERT_TRUE(engine::FilePrefBackend(dir.path).save(map, error)) << error;
        engine::LogCapture log;
        lab::SessionOptions o = options(std::nullopt, std::nullopt, dir.path.string());
        o.scene = c.scene;
        lab::Session s(o);
        int lines = 0;
        for (const auto& t : log.texts()) lines += t.find("stored board") != std::string::npos ? 1 : 0;
        EXPECT_EQ(lines, 1) << c.what;
        // The lab's first dump shows it too, though the line came while the scene woke, before the script ran.
        lab::Driver d(s);
        const nlohmann::json dump = d.dump();
        int dumped = 0;
        for (const auto& t : dump["log"]) dumped += t.get<std::string>().find("stored board") != std::string::npos ? 1 : 0;
        EXPECT_EQ(dumped, 1) << c.what;
        EXPECT_TRUE(Sandwich_Behavior::session().moves().empty()) << c.what;
        EXPECT_TRUE(same_board(Sandwich_Behavior::session().position(), Sandwich_Behavior::session().start())) << c.what;
        EXPECT_TRUE(lab::board_invariant_errors(s).empty()) << c.what;
        const auto other = kept_board(s.engine().prefs(), 12, false);
        ASSERT_TRUE(other) << c.what;
        EXPECT_EQ(other->code, (BoardCode{12, 4})) << c.what;
    }
}

// A visit by itself (the board opened, laid out and drawn, the tutorial closed, no move) writes nothing stored, on
// a fresh install and over a player's own record; the level's sizes and the fitted camera are still read back.
TEST(BoardSeams, AVisitBeforeAnyMoveWritesNothingStored) {
    const engine::PrefMap records[] = {
        {},
        {{"MySelected_Level", 42}, {"AddOns", 9}, {"Max_Slice", 4}, {"CameraSize", 7.5f}, {"MyBalance", 300}},
    };
    for (const engine::PrefMap& before : records) {
        TempDir dir;
        std::string error;
        ASSERT_TRUE(engine::FilePrefBackend(dir.path).save(before, error)) << error;
        {
            lab::SessionOptions o = options(30, 9, dir.path.string());
            o.level_from = game::RunLevel::ThisRunOnly;
            lab::Session s(o);
            lab::Driver d(s);
            d.close_tutorial();
            for (int i = 0; i < 30; ++i) s.app().frame();
            auto& prefs = s.engine().prefs();
            EXPECT_EQ(game::keys::read_int(prefs, game::keys::AddOns), game::levelManager::Instance->AddOns);
            EXPECT_GT(game::keys::read_float(prefs, game::keys::CameraSize), 0.0f);
            prefs.flush();
        }
        EXPECT_EQ(engine::FilePrefBackend(dir.path).load(), before) << before.size() << " values before";
    }
}

// A link (or the desktop's --board, or a typed code) opens a board kept as its own: the player's level and boards
// stay as they were, the linked board survives the shop and a new run on the same link, and what follows it is
// the player's own level.
TEST(BoardSeams, ALinkedBoardIsKeptAsItsOwnAndNextGoesOnWithThePlayersLevel) {
    TempDir dir;
    std::vector<Move> own;
    {
        lab::Session s(options(8, 4, dir.path.string()));
        lab::Driver d(s);
        own = play_moves(s, d, 1);
        s.app().frame();
    }
    lab::SessionOptions link = options(20, 9, dir.path.string());
    link.level_from = game::RunLevel::ThisRunOnly; // as a link or the desktop's --board opens it
    std::vector<Move> made;
    {
        lab::Session s(link);
        s.app().frame();
        {
            const engine::PrefMap stored = engine::FilePrefBackend(dir.path).load();
            EXPECT_EQ(stored.count("Board_Link_Level"), 0u) << "a visit without a move writes no board";
        }
        lab::Driver d(s);
        made = play_moves(s, d, 2);
        ASSERT_TRUE(shop_and_back(s, d));
        expect_board(s, {20, 9}, made);
        s.app().frame();
    }
    {
        // The same link again (a reload): where it was left.
        lab::Session s(link);
        expect_board(s, {20, 9}, made);
        EXPECT_EQ(s.engine().prefs().get_int("MySelected_Level"), 8);
        // Finished, eaten, Next: the player's own level goes on, stored as it was.
        lab::Driver d(s);
        ASSERT_TRUE(make_the_sandwich(s, d));
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(d.tap("_TapToEat"));
        for (int i = 0; i < 300 && !game::levelManager::Instance->LevelComplete_Panel->active_self(); ++i)
            s.app().frame();
        auto old = game::levelManager::Instance;
        ASSERT_TRUE(d.tap("Next"));
        ASSERT_TRUE(wait_for_level(s, old));
        EXPECT_EQ(s.engine().prefs().get_int("MySelected_Level"), 8) << "a linked board leaves the stored level";
        expect_board(s, {8, 4}, own);
        s.app().frame();
    }
    const engine::PrefMap stored = engine::FilePrefBackend(dir.path).load();
    EXPECT_EQ(std::get<std::int32_t>(stored.at("MySelected_Level")), 8);
}

// Each level and mode keeps its own unfinished board, the last few of them.
TEST(BoardSeams, EachLevelKeepsItsBoardAndTheOldestGoesPastTheLast) {
    lab::Session s(options(8, 4));
    lab::Driver d(s);
    const std::vector<Move> level8 = play_moves(s, d, 1);
    auto open_level = [&](int level) {
        auto old = game::levelManager::Instance;
        s.engine().prefs().set_int("MySelected_Level", level); // as the level screen stores a tap
        old->LoadScene(3);
        return wait_for_level(s, old);
    };
    ASSERT_TRUE(open_level(2));
    play_moves(s, d, 1);
    ASSERT_TRUE(open_level(8));
    expect_board(s, {8, 4}, level8);
    // Eight more levels played after level 8: its board is the one let go.
    for (int level = 20; level < 20 + k_kept_boards; ++level) {
        ASSERT_TRUE(open_level(level));
        play_moves(s, d, 1);
    }
    EXPECT_FALSE(kept_board(s.engine().prefs(), 8, false));
    EXPECT_TRUE(kept_board(s.engine().prefs(), 20, false));
    ASSERT_TRUE(open_level(8));
    EXPECT_TRUE(Sandwich_Behavior::session().moves().empty());
}

namespace {
std::string clock_text() {
    auto lm = game::levelManager::Instance;
    return lm && lm->min && lm->sec ? lm->min->text + ":" + lm->sec->text : "";
}
} // namespace

// Leaving a timed level and coming back never refills the clock: the shop and back, the menu and back, a killed
// app. The board keeps the time it had left.
TEST(BoardSeams, ATimedBoardKeepsTheTimeItHadLeft) {
    TempDir dir;
    lab::SessionOptions o = options(12, 5, dir.path.string());
    o.scene = 4;
    auto& gm = game::Game_Manager::Instance();
    std::vector<Move> made;
    {
        lab::Session s(o);
        lab::Driver d(s);
        made = play_moves(s, d, 2);
        ASSERT_TRUE(gm.is_TimeBased);
        gm.Session.set_time_left(20.4f);
        s.app().frame();
        const float left = gm.Level_Time();
        EXPECT_EQ(clock_text(), "00:21");
        ASSERT_TRUE(shop_and_back(s, d));
        // What the clock still counts is the few frames the level shows (0.1 s at the most here).
        EXPECT_NEAR(gm.Level_Time(), left, 0.1f) << "the shop and back";
        EXPECT_EQ(clock_text(), "00:21");
        expect_board(s, {12, 5}, made);
        // Home, then the timed mode again.
        game::levelManager::Instance->LoadScene(0);
        for (int i = 0; i < 600 && game::levelManager::Instance; ++i) s.app().frame();
        s.engine().scenes().load_now(4);
        s.app().frames(2);
        EXPECT_NEAR(gm.Level_Time(), left, 0.2f) << "the menu and back";
        EXPECT_EQ(clock_text(), "00:21");
        expect_board(s, {12, 5}, made);
        s.app().frame();
    }
    // A killed app: the clock as it read, in whole seconds.
    o.level.reset();
    o.seed.reset();
    lab::Session s(o);
    EXPECT_EQ(gm.Level_Time(), 21.0f);
    EXPECT_EQ(clock_text(), "00:21");
    expect_board(s, {12, 5}, made);
}

// A timed board's clock is no reason to write the store every second: over most of a minute of play its time left
// is saved every few seconds at the most, and the stored time is never more than those few seconds behind the clock
// (all a killed app can give back).
TEST(BoardSeams, ATimedBoardsClockIsStoredEveryFewSecondsNotEverySecond) {
    lab::SessionOptions o = options(12, 5);
    o.scene = 4;
    lab::Session s(o);
    lab::Driver d(s);
    play_moves(s, d, 1);
    auto* backend = dynamic_cast<engine::MemoryPrefBackend*>(&s.engine().prefs().backend());
    ASSERT_NE(backend, nullptr);
    const PlaySession& session = Sandwich_Behavior::session();
    ASSERT_TRUE(session.timed());
    const int saves = backend->save_count();
    const int seconds = 45; // of the level's 60
    double behind = 0;
    for (int second = 0; second < seconds; ++second) {
        s.app().seconds(1.0);
        engine::PrefStore disk(std::make_unique<engine::MemoryPrefBackend>(backend->stored()));
        const auto kept = kept_board(disk, 12, true);
        ASSERT_TRUE(kept && kept->seconds_left) << second;
        behind = std::max(behind, *kept->seconds_left - static_cast<double>(session.time_left()));
    }
    EXPECT_GT(session.time_left(), 0.0f);
    EXPECT_LE(backend->save_count() - saves, seconds / engine::PrefStore::kSoonPause + 1);
    EXPECT_LE(behind, engine::PrefStore::kSoonPause + 1.0) << "the stored time, whole seconds rounded up";
}

// The two modes keep their boards apart: a classic board is never played against the clock, nor a timed one
// without it.
TEST(BoardSeams, AClassicBoardIsNeverTakenUpByTheTimedMode) {
    TempDir dir;
    std::vector<Move> classic, timed;
    {
        lab::Session s(options(12, 5, dir.path.string()));
        lab::Driver d(s);
        classic = play_moves(s, d, 2);
        auto old = game::levelManager::Instance;
        old->LoadScene(4);
        ASSERT_TRUE(wait_for_level(s, old));
        EXPECT_TRUE(Sandwich_Behavior::session().timed());
        EXPECT_TRUE(Sandwich_Behavior::session().moves().empty()) << "a board of its own for the timed mode";
        timed = play_moves(s, d, 1);
        old = game::levelManager::Instance;
        old->LoadScene(3);
        ASSERT_TRUE(wait_for_level(s, old));
        EXPECT_FALSE(Sandwich_Behavior::session().timed());
        EXPECT_EQ(Sandwich_Behavior::session().moves(), classic);
        s.app().frame();
    }
    lab::SessionOptions o = options(std::nullopt, std::nullopt, dir.path.string());
    o.scene = 4;
    lab::Session s(o);
    EXPECT_TRUE(Sandwich_Behavior::session().timed());
    EXPECT_EQ(Sandwich_Behavior::session().moves(), timed);
}

// The one board a version before kept is taken in at the first read (as a classic board, its mode unknown), and
// taken up on its level; the timed mode deals a board of its own for that level.
TEST(BoardSeams, TheBoardAnOlderVersionKeptIsTakenUpAsAClassicBoard) {
    TempDir dir;
    std::vector<Move> made;
    {
        lab::Session s(options(30, 9));
        lab::Driver d(s);
        made = play_moves(s, d, 2);
    }
    engine::PrefMap map{{"MySelected_Level", 30}, {"Board_Level", 30}, {"Board_Seed_Low", 9}, {"Board_Seed_High", 0},
                        {"Board_Moves", 2}};
    for (std::size_t i = 0; i < made.size(); ++i)
        map["Board_Move" + std::to_string(i)] = (made[i].col << 10) | (made[i].row << 2) | static_cast<int>(made[i].dir);
    std::string error;
    ASSERT_TRUE(engine::FilePrefBackend(dir.path).save(map, error)) << error;
    {
        lab::SessionOptions o = options(std::nullopt, std::nullopt, dir.path.string());
        o.scene = 4;
        lab::Session s(o);
        EXPECT_TRUE(Sandwich_Behavior::session().moves().empty()) << "not a timed board";
        s.app().frame();
    }
    lab::Session s(options(std::nullopt, std::nullopt, dir.path.string()));
    expect_board(s, {30, 9}, made);
    EXPECT_EQ(s.engine().prefs().get_int("Board_Level"), -1) << "taken in once";
}

// Undo, then each seam in turn, then Redo: the position of the moves made comes back, and the player is told.
TEST(BoardSeams, RedoAfterUndoBringsBackTheSamePositionAcrossEverySeam) {
    TempDir dir;
    std::vector<Move> made;
    Position after;
    {
        lab::Session s(options(30, 9, dir.path.string()));
        lab::Driver d(s);
        made = play_moves(s, d, 3);
        after = Sandwich_Behavior::session().position();
        for (int k = 0; k < 2; ++k) {
            ASSERT_TRUE(d.click("_Undo"));
            s.app().frames(60);
        }
        EXPECT_EQ(Sandwich_Behavior::session().redo_moves().size(), 2u);
        // The shop and back.
        auto old = game::levelManager::Instance;
        ASSERT_TRUE(d.tap("_Inventory"));
        for (int i = 0; i < 600 && s.engine().find_objects_of_type<game::Script_ItemSelection>().empty(); ++i) s.app().frame();
        ASSERT_TRUE(d.tap("Back"));
        ASSERT_TRUE(wait_for_level(s, old));
        EXPECT_EQ(Sandwich_Behavior::session().redo_moves().size(), 2u) << "the shop and back";
        // The scene built again.
        s.engine().scenes().load_now(3);
        s.app().frames(2);
        EXPECT_EQ(Sandwich_Behavior::session().redo_moves().size(), 2u) << "a scene built again";
        ASSERT_TRUE(d.click("_Redo"));
        s.app().frames(60);
        s.app().frame();
    }
    {
        // A new run on the stored board: one move left to redo.
        lab::Session s(options(std::nullopt, std::nullopt, dir.path.string()));
        lab::Driver d(s);
        d.close_tutorial();
        expect_board(s, {30, 9}, {made[0], made[1]});
        ASSERT_EQ(Sandwich_Behavior::session().redo_moves(), (std::vector<Move>{made[2]}));
        EXPECT_EQ(Sandwich_Behavior::session().played(), 4) << "undone and redone moves were played";
        d.dump(); // what was said so far
        ASSERT_TRUE(d.click("_Redo"));
        s.app().frames(60);
        expect_board(s, {30, 9}, made);
        EXPECT_TRUE(same_board(Sandwich_Behavior::session().position(), after));
        const auto said = d.dump()["said"];
        EXPECT_NE(said.dump().find("Move redone: "), std::string::npos) << said.dump();
        EXPECT_TRUE(Sandwich_Behavior::session().redo_moves().empty());
        s.app().frame();
        const engine::GameObject* redo = s.engine().find("_Redo");
        ASSERT_TRUE(redo && redo->get_component<engine::Button>());
        EXPECT_FALSE(redo->get_component<engine::Button>()->interactable) << "greyed once there is nothing to redo";
    }
}
