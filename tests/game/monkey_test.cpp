// A seeded monkey: random presses, swipes, undos and taps over many levels, with the board's invariants
// and the solver's plain model checked after every finished move and undo.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/random.h"
#include "game/level/levelManager.h"
#include "game/play/Sandwich_Behavior.h"
#include "game/board/solver.h"
#include "tools/lab_checks.h"
#include "tools/lab_drive.h"

using namespace lab;
using namespace game::board;

TEST(Monkey, HundredThousandFramesOfRandomPlayKeepTheBoardSound) {
    engine::Log::set_stderr_enabled(false);
    engine::Random dice;
    dice.seed(20261223);
    long frames = 0;
    int levels = 0, moves_checked = 0, undos_checked = 0;
    while (frames < 100'000) {
        SessionOptions o;
        o.level = dice.range(0, 260);
        o.seed = dice.next_u32();
        Session s(o);
        Driver d(s);
        auto* play = s.engine().find_objects_of_type<game::Sandwich_Behavior>().front();
        Position model = s.position();
        std::vector<Position> history;
        int moves_seen = 0, undos_seen = 0;
        auto settle = [&](int n) {
            for (int i = 0; i < n; ++i) {
                s.app().frame();
                ++frames;
            }
        };
        for (int action = 0; action < 120 && !play->sandwich_ready(); ++action) {
            int pick = dice.range(0, 10);
            if (pick < 5) {
                // A swipe from a random cell in a random direction (legal, refused or off the board).
                const auto& c = model.cells[static_cast<std::size_t>(dice.range(0, static_cast<int>(model.cells.size())))];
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
            // Whatever made a move (a swipe, or a random drag that started on a base), the model follows it.
            if (play->Move_Count > static_cast<int>(history.size())) {
                history.push_back(model);
                auto* fc = play->MovedObject.back()->game_object().get_component<game::BoardCell>();
                auto* tc = play->PositionObject.back()->game_object().get_component<game::BoardCell>();
                int fi = model.find_cell(fc->col, fc->row), ti = model.find_cell(tc->col, tc->row);
                bool applied = false;
                for (Dir dir : {Dir::Up, Dir::Right, Dir::Down, Dir::Left})
                    if (model.cells[static_cast<std::size_t>(fi)].link[static_cast<int>(dir)] == ti) applied = apply(model, fi, dir).has_value();
                ASSERT_TRUE(applied) << "the scene made a move the rules refuse";
            } else if (play->Move_Count < static_cast<int>(history.size())) {
                model = history.back();
                history.pop_back();
            }
            // Let whatever runs finish, then check.
            for (int guard = 0; guard < 400 && !play->Is_InputEnabled; ++guard) settle(1);
            if (play->finished_moves() != moves_seen || play->finished_undos() != undos_seen) {
                moves_checked += play->finished_moves() - moves_seen;
                undos_checked += play->finished_undos() - undos_seen;
                moves_seen = play->finished_moves();
                undos_seen = play->finished_undos();
                if (play->sandwich_ready()) break;
                auto errors = board_invariant_errors(s);
                ASSERT_TRUE(errors.empty()) << "level " << *o.level << ": " << errors.front();
                auto diff = position_differences(model, s.position());
                ASSERT_TRUE(diff.empty()) << "level " << *o.level << ": " << diff.front();
            }
        }
        if (play->sandwich_ready()) {
            for (int i = 0; i < 4; ++i) d.tap("_TapToEat");
            settle(70);
            auto lm = game::levelManager::Instance;
            EXPECT_TRUE(lm->LevelComplete_Panel->active_self());
        }
        ++levels;
    }
    engine::Log::set_stderr_enabled(true);
    EXPECT_GT(moves_checked, 200);
    EXPECT_GT(undos_checked, 50);
    std::printf("monkey: %d levels, %ld frames, %d moves and %d undos checked\n", levels, frames, moves_checked,
                undos_checked);
}
