// Less motion: a move, however tall its stack, is a short straight slide finished within 0.15 s of game time,
// with the same sounds and the same answer from the rules.
#include <gtest/gtest.h>

#include "engine/settings.h"
#include "game/level/level_manager.h"
#include "game/play/sandwich_behavior.h"
#include "game/rules/solver.h"
#include "tools/lab_drive.h"

using game::Sandwich_Behavior;
using namespace game::board;
using json = nlohmann::json;

namespace {

struct Timed {
    double seconds = 0;   // game time from the move asked to the move landed
    json sounds;          // what was heard
    Position after;
};

// Plays the solution of one board up to its first move of a stack of three or more, then times that move.
Timed time_a_tall_move(bool calm) {
    engine::Settings::global().set("reduced_motion", calm ? "1" : "0");
    lab::SessionOptions o;
    o.level = 60;
    o.seed = 3;
    lab::Session s(o);
    lab::Driver d(s);
    if (auto lm = game::levelManager::Instance; lm && lm->Tutorial_Panel && lm->Tutorial_Panel->active_self()) {
        d.click("levelManager.Tutorial_Ok()");
        s.app().frame();
    }
    auto* play = s.engine().find_objects_of_type<Sandwich_Behavior>().front();
    const SolveResult sol = solve(s.position());
    EXPECT_TRUE(sol.solved);
    Timed t;
    for (const Move& m : sol.moves) {
        const Position& at = Sandwich_Behavior::session().position();
        const bool tall = at.cells[static_cast<std::size_t>(at.find_cell(m.col, m.row))].stack.size() >= 3;
        d.dump(); // what came before is not this move's
        const int before = play->finished_moves();
        const double start = s.engine().time().time;
        EXPECT_EQ(play->Try_Move(m).verdict, PlaySession::Verdict::Moved);
        for (int i = 0; i < 600 && play->finished_moves() == before; ++i) s.app().frame();
        if (tall) {
            t.seconds = s.engine().time().time - start;
            t.sounds = d.dump()["sounds"];
            t.after = Sandwich_Behavior::session().position();
            break;
        }
        s.app().frames(2);
    }
    engine::Settings::global().erase("reduced_motion");
    return t;
}

} // namespace

TEST(LessMotion, AMoveOfATallStackLandsWithinAShortSlideWithTheSameSounds) {
    const Timed full = time_a_tall_move(false);
    const Timed calm = time_a_tall_move(true);
    ASSERT_GT(full.seconds, 0.0);
    EXPECT_GE(full.seconds, 0.3 - 1e-6) << "three nodes or more jump one by one, 0.1 s each";
    EXPECT_GT(calm.seconds, 0.0);
    EXPECT_LE(calm.seconds, 0.15) << "less motion: the whole move within 0.15 s of game time";
    EXPECT_EQ(calm.sounds, full.sounds) << "the same sounds";
    EXPECT_TRUE(same_board(calm.after, full.after)) << "the same rules";
}
