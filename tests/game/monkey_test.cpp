// A seeded monkey: random presses, swipes, undos and taps over many levels, with the board's invariants
// the scene checked against the play session after every finished move and undo.
//   SNACK_MONKEY_SEED=N    another run of the same kind (default 20261223)
//   SNACK_MONKEY_FRAMES=N  how long (default 100000; long runs go under the sanitizers by hand)
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/log.h"
#include "engine/random.h"
#include "game/level/level_manager.h"
#include "game/play/sandwich_behavior.h"
#include "game/rules/play_session.h"
#include "game/rules/solver.h"
#include "tools/lab_checks.h"
#include "tools/lab_drive.h"

using namespace lab;
using namespace game::board;

namespace {
long long from_env(const char* name, long long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    return *end == '\0' && n > 0 ? n : fallback;
}
} // namespace

TEST(Monkey, RandomPlayOverManyLevelsKeepsTheBoardSound) {
    const auto seed = static_cast<std::uint64_t>(from_env("SNACK_MONKEY_SEED", 20261223));
    const long total_frames = static_cast<long>(from_env("SNACK_MONKEY_FRAMES", 100'000));
    engine::Log::set_stderr_enabled(false);
    engine::Random dice;
    dice.seed(seed);
    long frames = 0;
    int levels = 0, scene_changes = 0, moves_checked = 0, undos_checked = 0;
    while (frames < total_frames) {
        SessionOptions o;
        o.level = dice.range(0, 260);
        o.seed = dice.next_u32();
        Session s(o);
        Driver d(s);
        // A random press may hit a button that loads another scene: the play component then goes with its
        // scene, and the weak handle says so.
        engine::Ref<game::Sandwich_Behavior> play(s.engine().find_objects_of_type<game::Sandwich_Behavior>().front());
        const game::board::PlaySession& session = game::Sandwich_Behavior::session();
        int moves_seen = 0, undos_seen = 0;
        auto settle = [&](int n) {
            for (int i = 0; i < n; ++i) {
                s.app().frame();
                ++frames;
            }
        };
        for (int action = 0; action < 120 && play && !play->sandwich_ready(); ++action) {
            int pick = dice.range(0, 10);
            if (pick < 5) {
                // A swipe from a random cell in a random direction (legal, refused or off the board).
                const Position& here = session.position();
                const auto& c = here.cells[static_cast<std::size_t>(dice.range(0, static_cast<int>(here.cells.size())))];
                Dir dir = static_cast<Dir>(dice.range(0, 4));
                d.swipe(c.col, c.row, dir_name(dir), static_cast<float>(dice.range(20, 120)));
                frames += 3;
            } else if (pick < 7) {
                d.click("_Undo");
            } else if (pick < 8) {
                auto& p = s.app().platform();
                p.press({static_cast<float>(dice.range(0, 1080)), static_cast<float>(dice.range(0, 1920))});
                settle(1);
                p.move({static_cast<float>(dice.range(0, 1080)), static_cast<float>(dice.range(0, 1920))});
                settle(dice.range(0, 3));
                p.release();
                settle(1);
            } else {
                settle(dice.range(1, 12));
            }
            if (!play) {
                ++scene_changes;
                break;
            }
            // Let whatever runs finish, then check.
            for (int guard = 0; guard < 400 && play && !play->Is_InputEnabled; ++guard) settle(1);
            if (!play) {
                ++scene_changes;
                break;
            }
            if (play->finished_moves() != moves_seen || play->finished_undos() != undos_seen) {
                moves_checked += play->finished_moves() - moves_seen;
                undos_checked += play->finished_undos() - undos_seen;
                moves_seen = play->finished_moves();
                undos_seen = play->finished_undos();
                if (play->sandwich_ready()) break;
                auto errors = board_invariant_errors(s);
                ASSERT_TRUE(errors.empty()) << "level " << *o.level << ": " << errors.front();
                // The scene shows the session's position, and the session's moves replay from the start.
                auto diff = position_differences(session.position(), s.scene_position());
                ASSERT_TRUE(diff.empty()) << "level " << *o.level << ": " << diff.front();
                game::board::PlaySession replayed = session;
                ASSERT_TRUE(replayed.replay(session.moves()));
                ASSERT_TRUE(same_board(replayed.position(), session.position())) << "level " << *o.level;
            }
        }
        if (play && play->sandwich_ready()) {
            for (int i = 0; i < 4; ++i) d.tap("_TapToEat");
            settle(70);
            auto lm = game::levelManager::Instance;
            ASSERT_TRUE(lm && lm->LevelComplete_Panel) << "level " << *o.level;
            EXPECT_TRUE(lm->LevelComplete_Panel->active_self());
        }
        ++levels;
    }
    engine::Log::set_stderr_enabled(true);
    // What 100,000 frames check at the least, in proportion for other lengths.
    EXPECT_GT(moves_checked, 200 * total_frames / 100'000);
    EXPECT_GT(undos_checked, 50 * total_frames / 100'000);
    std::printf("monkey: seed %llu, %d levels (%d left by a scene load), %ld frames, %d moves and %d undos checked\n",
                static_cast<unsigned long long>(seed), levels, scene_changes, frames, moves_checked, undos_checked);
}
