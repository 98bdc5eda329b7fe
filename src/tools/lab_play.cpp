// Autoplay through the headless input, waiting for each move to finish.
#include "tools/lab_play.h"

#include "engine/engine.h"
#include "game/board/solver.h"
#include "game/level/level_manager.h"
#include "game/play/sandwich_behavior.h"

namespace lab {

namespace {
game::Sandwich_Behavior* play_component() {
    auto v = engine::Engine::current().find_objects_of_type<game::Sandwich_Behavior>();
    return v.empty() ? nullptr : v.front();
}

// Steps frames until `done` holds; false after `limit` frames.
template <class F>
bool step_until(Session& s, F done, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        s.app().frame();
    }
    return done();
}
} // namespace

PlayResult autoplay(Session& s, Driver& d) {
    PlayResult r;
    const auto start_frame = s.engine().time().frame;
    auto* play = play_component();
    if (!play) return r.failure = "the scene has no play component", r;
    // A player first closes the tutorial if it is up.
    if (auto lm = game::levelManager::Instance; lm && lm->Tutorial_Panel && lm->Tutorial_Panel->active_self()) {
        if (!d.click("levelManager.Tutorial_Ok()")) return r.failure = "cannot close the tutorial", r;
        s.app().frame();
    }
    const game::board::SolveResult sol = game::board::solve(s.position());
    if (!sol.solved) return r.failure = "unsolvable", r;
    for (const game::board::Move& m : sol.moves) {
        int before = play->finished_moves();
        if (!d.swipe(m.col, m.row, game::board::dir_name(m.dir), 60.0f))
            return r.failure = "no node at " + std::to_string(m.col) + " " + std::to_string(m.row), r;
        if (!step_until(s, [&] { return play->finished_moves() > before && play->Is_InputEnabled; }, 60 * 30))
            return r.failure = "move " + std::to_string(r.moves + 1) + " did not finish", r;
        ++r.moves;
    }
    if (!play->sandwich_ready()) return r.failure = "the sandwich is not ready after the solution", r;
    for (int tap = 0; tap < 4; ++tap)
        if (!d.tap("_TapToEat")) return r.failure = "no tap-to-eat button for tap " + std::to_string(tap + 1), r;
    auto lm = game::levelManager::Instance;
    if (!step_until(s, [&] { return lm && lm->LevelComplete_Panel && lm->LevelComplete_Panel->active_self(); }, 60 * 10))
        return r.failure = "no success panel", r;
    r.ok = true;
    r.frames = static_cast<long>(s.engine().time().frame - start_frame);
    return r;
}

bool close_full_screen_ad(Session& s, Driver& d, std::string& failure) {
    auto& in = s.engine().input();
    if (!in.blocked) return true;
    // Its close button appears after a moment; a player then closes it.
    if (!step_until(s, [&] { return !in.blocked || d.click("LocalAdNetwork.Close()"); }, 60 * 10))
        return failure = "the full-screen ad did not offer a close button", false;
    if (!step_until(s, [&] { return !in.blocked; }, 60 * 2)) return failure = "the full-screen ad did not close", false;
    return true;
}

bool go_to_next_level(Session& s, Driver& d, std::string& failure) {
    if (!close_full_screen_ad(s, d, failure)) return false;
    auto before = game::levelManager::Instance;
    if (!d.tap("Next")) return failure = "no next button on the success panel", false;
    // The loading screen waits 2 s of real time, then the load takes a few frames.
    if (!step_until(s, [&] { auto now = game::levelManager::Instance; return now && now != before; }, 60 * 10))
        return failure = "the next level did not load", false;
    s.app().frame(); // its first frame builds the board
    return true;
}

} // namespace lab
