// The board in play outlasts its scene: the shop and back, a scene built again, a new run on the stored board.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "engine/log.h"
#include "engine/prefs.h"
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

void close_tutorial(lab::Session& s, lab::Driver& d) {
    if (auto lm = game::levelManager::Instance; lm && lm->Tutorial_Panel && lm->Tutorial_Panel->active_self()) {
        d.click("levelManager.Tutorial_Ok()");
        s.app().frame();
    }
}

// The first `n` moves of a solution, swiped as a player would; the store is written at the frame's end.
std::vector<Move> play_moves(lab::Session& s, lab::Driver& d, int n) {
    close_tutorial(s, d);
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
    auto old = game::levelManager::Instance;
    ASSERT_TRUE(d.tap("_Inventory"));
    for (int i = 0; i < 600 && s.engine().find_objects_of_type<game::Script_ItemSelection>().empty(); ++i) s.app().frame();
    ASSERT_TRUE(d.tap("Back"));
    ASSERT_TRUE(wait_for_level(s, old));
    expect_board(s, {30, 9}, made);
    EXPECT_EQ(s.engine().find_objects_of_type<Sandwich_Behavior>().front()->Move_Count, 2);
    // The scene built again (as a new layout of the screen builds it), and the game plays on from there.
    old = game::levelManager::Instance;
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
        close_tutorial(s, d);
        const SolveResult sol = solve(s.position());
        ASSERT_TRUE(sol.solved);
        for (const Move& m : sol.moves) {
            ASSERT_TRUE(d.swipe(m.col, m.row, dir_name(m.dir), 60));
            s.app().frames(60);
        }
        ASSERT_TRUE(Sandwich_Behavior::session().finished());
        s.app().frame();
    }
    const engine::PrefMap stored = engine::FilePrefBackend(dir.path).load();
    ASSERT_EQ(stored.count(game::keys::Board_Level), 1u);
    EXPECT_EQ(std::get<std::int32_t>(stored.at(game::keys::Board_Level)), -1) << "the finished board is not kept";
    {
        lab::Session s(options(std::nullopt, std::nullopt, dir.path.string()));
        EXPECT_TRUE(Sandwich_Behavior::session().moves().empty()) << "a finished board is not taken up";
    }
    {
        lab::Session s(options(30, 9, dir.path.string()));
        lab::Driver d(s);
        play_moves(s, d, 1);
        drop_board(s.engine().prefs()); // what a paid Skip and the next level do
        s.app().frame();
    }
    lab::Session s(options(std::nullopt, std::nullopt, dir.path.string()));
    EXPECT_TRUE(Sandwich_Behavior::session().moves().empty()) << "a skipped board is not taken up";
}

TEST(BoardSeams, ABadStoredRecordStartsAFreshBoardWithOneLogLine) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> values;
    };
    // Each on level 30's board 9, whose first move is known good; the bad value replaces a good one.
    const Case cases[] = {
        {"too many moves", {{"Board_Moves", 999}}},
        {"a negative move", {{"Board_Moves", 1}, {"Board_Move0", -5}}},
        {"a move past any value", {{"Board_Moves", 1}, {"Board_Move0", 1 << 20}}},
        {"a move off the board", {{"Board_Moves", 1}, {"Board_Move0", (9 << 10) | (9 << 2)}}},
        {"a level out of range", {{"Board_Level", -7}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        engine::PrefMap map{{"MySelected_Level", 30}, {"Board_Level", 30}, {"Board_Seed_Low", 9}, {"Board_Seed_High", 0},
                            {"Board_Moves", 0}};
        for (const auto& [key, value] : c.values) map[key] = value;
        std::string error;
        ASSERT_TRUE(engine::FilePrefBackend(dir.path).save(map, error)) << error;
        engine::LogCapture log;
        lab::Session s(options(std::nullopt, std::nullopt, dir.path.string()));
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
            close_tutorial(s, d);
            for (int i = 0; i < 30; ++i) s.app().frame();
            auto& prefs = s.engine().prefs();
            EXPECT_EQ(game::keys::read_int(prefs, game::keys::AddOns), game::levelManager::Instance->AddOns);
            EXPECT_GT(game::keys::read_float(prefs, game::keys::CameraSize), 0.0f);
            prefs.flush();
        }
        EXPECT_EQ(engine::FilePrefBackend(dir.path).load(), before) << before.size() << " values before";
    }
}

TEST(BoardSeams, ABoardOpenedForTheVisitStoresNothing) {
    TempDir dir;
    {
        lab::SessionOptions o = options(30, 9, dir.path.string());
        o.level_from = game::RunLevel::ThisRunOnly; // as a link or the desktop's --board opens it
        lab::Session s(o);
        lab::Driver d(s);
        play_moves(s, d, 2);
        s.app().frame();
        EXPECT_EQ(Sandwich_Behavior::session().moves().size(), 2u) << "played as any board";
    }
    const engine::PrefMap stored = engine::FilePrefBackend(dir.path).load();
    for (const char* key : {game::keys::Board_Level, game::keys::Board_Moves}) EXPECT_EQ(stored.count(key), 0u) << key;
}
