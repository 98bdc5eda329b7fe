// Autoplay through the headless input, waiting for each move to finish.
#include "tools/lab_play.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <utility>

#include "engine/engine.h"
#include "engine/focus.h"
#include "game/play/hint_behavior.h"
#include "game/rules/solver.h"
#include "game/level/level_manager.h"
#include "game/play/sandwich_behavior.h"

namespace lab {

namespace {
// Plays the loaded level to its success panel, either by swipes or by key presses alone, and can
// then go on to the next level. Both ways solve the board once, from the session's position, and
// make the solver's moves in order. After each move they step frames until the play component has
// counted it and takes input again, then they eat in four taps or Enters. Waits are bounded by
// frame counts, and the first failure ends the run with its text in the result.
game::Sandwich_Behavior* play_component() {
    auto v = engine::Engine::current().find_objects_of_type<game::Sandwich_Behavior>();
    return v.empty() ? nullptr : v.front();
}

// Steps frames until `done` holds; false after `limit` frames.
template <class F>
bool step_until(Session& s, F done, int limit) {
    // The condition is tested before each frame, so one that already holds costs no frame. It can
    // run limit + 1 times, which matters when it has side effects, as the click on the ad's close
    // button does.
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
    // The comma operator stores the message, then returns r, whose ok is still false. The
    // functions returning bool end in `false` the same way.
    if (!play) return r.failure = "the scene has no play component", r;
    // A player first closes the tutorial if it is up.
    if (!d.close_tutorial()) return r.failure = "cannot close the tutorial", r;
    const game::board::SolveResult sol = game::board::solve(s.position());
    if (!sol.solved) return r.failure = "unsolvable", r;
    for (const game::board::Move& m : sol.moves) {
        // Read before the swipe, so a move that finishes while the swipe is still being carried
        // out is counted too.
        int before = play->finished_moves();
        bool pressable = true;
        if (!s.cell_screen_point(m.col, m.row, &pressable))
            return r.failure = "no node at " + std::to_string(m.col) + " " + std::to_string(m.row), r;
        // No stack is ever hidden: every move is a swipe from where its stack shows.
        if (!pressable) {
            return r.failure = "the stack at " + std::to_string(m.col) + " " + std::to_string(m.row) + " shows nothing of itself", r;
        } else if (!d.swipe(m.col, m.row, game::board::dir_name(m.dir), 60.0f)) {
            return r.failure = "no node at " + std::to_string(m.col) + " " + std::to_string(m.row), r;
        }
        // Both conditions are needed: the count shows that this move ended, the flag that the next
        // one will be accepted. The limit is 1800 frames.
        if (!step_until(s, [&] { return play->finished_moves() > before && play->Is_InputEnabled; }, 60 * 30))
            return r.failure = "move " + std::to_string(r.moves + 1) + " did not finish", r;
        // Counts finished moves only, so the message above adds one: with two finished, the
        // failure names move 3.
        ++r.moves;
    }
    if (!play->sandwich_ready()) return r.failure = "the sandwich is not ready after the solution", r;
    for (int tap = 0; tap < 4; ++tap)
        if (!d.tap("_TapToEat")) return r.failure = "no tap-to-eat button for tap " + std::to_string(tap + 1), r;
    auto lm = game::levelManager::Instance;
    if (!step_until(s, [&] { return lm && lm->LevelComplete_Panel && lm->LevelComplete_Panel->active_self(); }, 60 * 10))
        return r.failure = "no success panel", r;
    r.ok = true;
    // Covers the whole run, with the tutorial, the taps and the wait for the panel, not just the
    // moves.
    r.frames = static_cast<long>(s.engine().time().frame - start_frame);
    return r;
}

namespace {
// Presses keys through the driver and logs them in the caller's result, which must outlive it.
// When a method returns false the failure text is already set, except after wait_until, whose
// caller words it.
class KeyPlayer {
public:
    KeyPlayer(Session& s, Driver& d, KeyPlayResult& r) : s_(s), d_(d), r_(r) {}

    bool press(const std::string& key, bool wait = false) {
        std::ostringstream out;
        std::string error;
        // Down and up get a frame each, so one press takes two frames here and four lines in the
        // script.
        for (const char* state : {"down", "up"}) {
            const std::string line = "key " + key + " " + state;
            if (!d_.run_line(line, out, error)) return r_.failure = error, false;
            r_.script += line + "\nframes 1\n";
            s_.app().frame();
        }
        r_.keys.push_back({key, wait});
        return true;
    }
    template <class F>
    bool wait_until(F done, int limit) {
        // Counts the frames really stepped, so the script repeats the same wait; a condition that
        // holds at once adds no line.
        int n = 0;
        for (; n < limit && !done(); ++n) s_.app().frame();
        if (n) r_.script += "frames " + std::to_string(n) + "\n";
        return done();
    }
    engine::Focus& focus() { return s_.engine().focus(); }

    // Arrows until the ring is on the stack at `cell`; the larger way first, the other when that leads back.
    bool ring_to(glm::ivec2 cell) {
        // Pairs of a cell and the key preferred there. Meeting a pair again means the ring has
        // come back to where it was.
        std::set<std::pair<std::pair<int, int>, int>> tried;
        for (int step = 0; step < 64; ++step) {
            auto at = focus().cell();
            if (at && *at == cell) return true;
            // With the ring on no cell there is no offset to work from, so Down is pressed, at the
            // cost of one of the 64 steps.
            if (!at) {
                if (!press("down")) return false;
                continue;
            }
            const glm::ivec2 d = cell - *at;
            // Rows count down the screen.
            const std::string across = d.x > 0 ? "right" : "left", along = d.y > 0 ? "down" : "up";
            std::vector<std::string> ways;
            // A tie goes across. An offset of (-2, 1) gives left, then down; (0, -3) gives up,
            // then left, and left is erased below.
            if (std::abs(d.x) >= std::abs(d.y)) ways = {across, along};
            else ways = {along, across};
            // At most one of the two erasures happens, since a zero offset on both axes has
            // already returned; `ways` therefore keeps at least one key.
            if (d.x == 0) ways.erase(std::find(ways.begin(), ways.end(), across));
            if (d.y == 0) ways.erase(std::find(ways.begin(), ways.end(), along));
            std::string key = ways.front();
            const int id = key == "right" ? 0 : key == "left" ? 1 : key == "down" ? 2 : 3;
            // With a single way left the same key is pressed again, and the step limit ends a ring
            // that is stuck.
            if (!tried.insert({{at->x, at->y}, id}).second && ways.size() > 1) key = ways[1];
            if (!press(key)) return false;
        }
        return r_.failure = "the ring does not reach the stack at " + std::to_string(cell.x) + " " + std::to_string(cell.y), false;
    }
    // Tab until the ring is on the button named `name`.
    bool ring_to_button(const std::string& name) {
        for (int i = 0; i < 16; ++i) {
            if (auto* b = focus().button(); b && b->game_object().name == name) return true;
            if (!press("tab")) return false;
        }
        return r_.failure = "Tab does not reach the button " + name, false;
    }

private:
    Session& s_;
    Driver& d_;
    KeyPlayResult& r_;
};
} // namespace

KeyPlayResult keyplay(Session& s, Driver& d) {
    KeyPlayResult r;
    KeyPlayer p(s, d, r);
    const auto start_frame = s.engine().time().frame;
    auto* play = play_component();
    if (!play) return r.failure = "the scene has no play component", r;
    auto lm = game::levelManager::Instance;
    auto tutorial_up = [&] { return lm && lm->Tutorial_Panel && lm->Tutorial_Panel->active_self(); };
    // The first Enter puts the ring on the panel's button, the next presses it.
    for (int i = 0; i < 3 && tutorial_up(); ++i)
        if (!p.press("enter")) return r;
    if (tutorial_up()) return r.failure = "Enter does not close the tutorial", r;
    const game::board::SolveResult sol = game::board::solve(s.position());
    if (!sol.solved) return r.failure = "unsolvable", r;
    for (const game::board::Move& m : sol.moves) {
        if (!p.ring_to({m.col, m.row})) return r;
        if (!p.press("enter")) return r;
        // Checked before the arrow, because without a picked stack the arrow would move the ring
        // instead.
        if (!p.focus().picked()) return r.failure = "Enter does not pick the stack at " + std::to_string(m.col) + " " + std::to_string(m.row), r;
        const int before = play->finished_moves();
        if (!p.press(game::board::dir_name(m.dir), true)) return r;
        if (!p.wait_until([&] { return play->finished_moves() > before && play->Is_InputEnabled; }, 60 * 30))
            return r.failure = "move " + std::to_string(r.moves + 1) + " did not finish", r;
        ++r.moves;
    }
    if (!play->sandwich_ready()) return r.failure = "the sandwich is not ready after the solution", r;
    if (!p.ring_to_button("_TapToEat")) return r;
    // Only the fourth Enter is marked as waited for, since the success panel follows it.
    for (int tap = 0; tap < 4; ++tap)
        if (!p.press("enter", tap == 3)) return r;
    // A press succeeds once the driver accepts the key, so this count is what proves that each
    // Enter took a bite.
    if (play->TapCount != 4) return r.failure = "four Enters on the tap-to-eat button ate " + std::to_string(play->TapCount) + " bites", r;
    if (!p.wait_until([&] { return lm && lm->LevelComplete_Panel && lm->LevelComplete_Panel->active_self(); }, 60 * 10))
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
    // A successful click need not unblock the input at once, so that gets its own wait of up to
    // 120 frames.
    if (!step_until(s, [&] { return !in.blocked; }, 60 * 2)) return failure = "the full-screen ad did not close", false;
    return true;
}

bool go_to_next_level(Session& s, Driver& d, std::string& failure) {
    if (!close_full_screen_ad(s, d, failure)) return false;
    // Kept only for comparison: the next level counts as loaded when Instance is non-null and
    // differs from this one.
    auto before = game::levelManager::Instance;
    if (!d.tap("Next")) return failure = "no next button on the success panel", false;
    // The loading screen waits 2 s of real time, then the load takes a few frames.
    if (!step_until(s, [&] { auto now = game::levelManager::Instance; return now && now != before; }, 60 * 10))
        return failure = "the next level did not load", false;
    s.app().frame(); // its first frame builds the board
    return true;
}

} // namespace lab
