// The view audit: visible parts, press points, swipes from them, the hint's arrow, whole stacks during jumps.
#include "tools/lab_views.h"

#include <cmath>
#include <iostream>

#include "engine/accessibility.h"
#include "engine/log.h"
#include "game/level/board_framing.h"
#include "game/level/level_manager.h"
#include "game/play/hint_behavior.h"
#include "game/play/sandwich_behavior.h"
#include "game/rules/board_code.h"
#include "game/rules/solver.h"
#include "game/state/game_manager.h"
#include "tools/lab_drive.h"
#include "tools/lab_session.h"

namespace lab {
using nlohmann::json;

// With no board played, smallest_share still holds its starting 1e9, so 0 is printed in its place.
json ViewAudit::json() const {
    return {{"boards", boards},
            {"positions", positions},
            {"hidden_positions", hidden_positions},
            {"hidden_boards", hidden_boards},
            {"unreachable_swipes", unreachable},
            {"unreachable_boards", unreachable_boards},
            {"press_points_closer_than_a_finger", close_pairs},
            {"hint_arrows_astray", hint_astray},
            {"incomplete_frames", incomplete},
            {"smallest_visible_side_in_fingers", boards ? smallest_share : 0.0f},
            {"faults", faults}};
}

namespace {

// One board's run, working on the session, driver and play object that audit_views owns, so it
// must not outlive them. The counts in `a` add up over every board, while hidden and unreachable
// belong to this board and stay set once a position or swipe sets them.
struct Board {
    Session& s;
    Driver& d;
    game::Sandwich_Behavior& play;
    ViewAudit& a;
    std::string code;
    bool hidden = false, unreachable = false;

    void fault(const std::string& what) {
        // The cap of 20 is shared by the whole audit, not given to each board; the counters go on
        // counting after the list is full.
        if (a.faults.size() < 20) a.faults.push_back(code + ": " + what);
    }
    float finger() const { return game::finger_pixels(s.engine().screen_size()); }

    // Every piece of the level in the dump's stacks and in the grid's names: checked in every frame of a jump.
    void check_whole(int frame) {
        const int total = game::Game_Manager::Instance().Total_Items;
        std::size_t in_stacks = 0;
        for (const StackView& v : s.stacks(false)) in_stacks += v.kinds.size();
        std::size_t named = 0;
        // A cell's name lists its pieces separated by commas, so two commas mean three pieces; a
        // cell without a name adds none. The count holds only while no piece's own name contains a
        // comma.
        for (const engine::AccessibleCell& c : s.engine().accessibility().tree().cells)
            if (!c.name.empty()) named += 1 + static_cast<std::size_t>(std::count(c.name.begin(), c.name.end(), ','));
        // Each count is compared with the total on its own, so a piece lost from only one of the
        // two views is still noticed. A bad frame adds one to incomplete, however many pieces are
        // missing.
        if (static_cast<int>(in_stacks) != total || static_cast<int>(named) != total) {
            ++a.incomplete;
            fault("frame " + std::to_string(frame) + " of a jump shows " + std::to_string(in_stacks) + " pieces in the dump, " +
                  std::to_string(named) + " in the grid, of " + std::to_string(total));
        }
    }

    // Until the jumps have landed and the camera has turned to the pitch the new position needs.
    bool settle() {
        auto framings = s.engine().find_objects_of_type<game::Board_Framing>();
        // The test comes before the frame, so a board already at rest costs no frame. At most 600
        // frames are run, which keeps a jump that never lands from hanging the audit.
        for (int i = 0; i < 600; ++i) {
            if (play.Is_InputEnabled && !play.animating() && (framings.empty() || framings.front()->Settled())) return true;
            s.app().frame();
            // Tested again after the frame: the one in which the last jump ends is not checked,
            // nor are those where only the camera still turns.
            if (play.animating()) check_whole(i);
        }
        return false;
    }

    // The position as a player finds it: every stack shows a finger of itself, the press points lie a finger
    // apart, and the hint's arrow stands nearest the stack it names.
    void look(const std::string& where) {
        ++a.positions;
        // Taken once, before the hint is asked for, and used for all three checks below.
        const std::vector<StackView> stacks = s.stacks();
        bool any = false;
        for (const StackView& v : stacks) {
            // A 30 px side under a 40 px finger gives 0.75. Stacks that are not shown count here
            // too.
            a.smallest_share = std::min(a.smallest_share, v.side / finger());
            if (!v.shown || v.side < finger()) {
                any = true;
                fault(where + ": the stack at " + std::to_string(v.col) + " " + std::to_string(v.row) + " shows " +
                      std::to_string(static_cast<int>(v.side)) + " px of a " + std::to_string(static_cast<int>(finger())) + " px finger");
            }
        }
        // Counts the position once, however many of its stacks are too small.
        if (any) ++a.hidden_positions, hidden = true;
        // Starting j at i + 1 visits each pair once. One pixel of slack is allowed: with a 44 px
        // finger, only points less than 43 px apart are reported.
        for (std::size_t i = 0; i < stacks.size(); ++i)
            for (std::size_t j = i + 1; j < stacks.size(); ++j)
                if (stacks[i].shown && stacks[j].shown && glm::distance(stacks[i].press, stacks[j].press) < finger() - 1.0f) {
                    ++a.close_pairs;
                    fault(where + ": press points less than a finger apart");
                }
        auto hints = s.engine().find_objects_of_type<game::Hint_Behavior>();
        if (hints.empty()) return;
        game::Hint_Behavior& hint = *hints.front();
        hint.Hint();
        s.app().frame();
        if (const auto& m = hint.shown_move()) {
            const auto at = hint.arrow_point();
            // Stays -1 when there is no arrow point or no stack is shown, and must be ruled out
            // before it is used as an index.
            int nearest = -1;
            float best = 1e9f;
            for (std::size_t i = 0; i < stacks.size(); ++i)
                if (stacks[i].shown && at && glm::distance(stacks[i].press, *at) < best)
                    best = glm::distance(stacks[i].press, *at), nearest = static_cast<int>(i);
            if (!at || nearest < 0 || stacks[static_cast<std::size_t>(nearest)].col != m->col ||
                stacks[static_cast<std::size_t>(nearest)].row != m->row) {
                ++a.hint_astray;
                fault(where + ": the hint's arrow is not nearest the stack it names");
            }
        }
        // Takes the hint away before the caller swipes.
        hint.Clear();
    }

    // A real swipe from the stack's press point; it must move that stack that way.
    bool swipe(const game::board::Move& m, const std::string& where) {
        const auto& session = game::Sandwich_Behavior::session();
        // Read before the swipe: with 3 moves made, success means exactly 4, the last equal to m.
        // A swipe that moved another stack, or the right one another way, therefore fails.
        const std::size_t before = session.moves().size();
        d.swipe(m.col, m.row, game::board::dir_name(m.dir), 60.0f);
        if (!settle()) return fault(where + ": the move never ended"), false;
        if (session.moves().size() == before + 1 && session.moves().back() == m) return true;
        ++a.unreachable;
        unreachable = true;
        fault(where + ": a swipe at the press point of " + std::to_string(m.col) + " " + std::to_string(m.row) +
              " did not move it");
        // Go on along the route all the same, by the keys' road.
        if (session.moves().size() > before) play.Undo(), settle();
        // A wrong move has been undone by now, so m is played from the position the solver's route
        // expects. True from here means only that the board came to rest; the failed swipe is
        // already counted.
        play.Try_Move(m);
        return settle();
    }
};

} // namespace

// Each board gets a fresh session and is solved once from its opening position; the moves are then
// swiped in order, with a look before each swipe.
ViewAudit audit_views(const std::vector<std::pair<int, std::uint64_t>>& boards, const ViewAuditOptions& options) {
    ViewAudit a;
    for (const auto& [level, seed] : boards) {
        SessionOptions o;
        o.level = level;
        o.seed = seed;
        o.width = options.width;
        o.height = options.height;
        o.level_from = game::RunLevel::ThisRunOnly;
        Session s(o);
        Driver d(s);
        auto plays = s.engine().find_objects_of_type<game::Sandwich_Behavior>();
        // A level without a play object is skipped and not counted in boards.
        if (plays.empty()) continue;
        d.close_tutorial();
        s.app().frame();
        ++a.boards;
        Board b{s, d, *plays.front(), a, game::board::format_board_code({level, seed})};
        const game::board::SolveResult sol = game::board::solve(s.position());
        // With undo, a route of 5 moves gives 9 looks: 5 going forward and 4 after undoing, since
        // the last move is not undone. Repeating the same move leaves the board ready for the next
        // one.
        for (std::size_t i = 0; i < sol.moves.size(); ++i) {
            const std::string where = "move " + std::to_string(i + 1);
            b.look(where);
            // Later moves depend on this one, so the board is given up here; its counts so far are
            // kept and the next board still runs.
            if (!b.swipe(sol.moves[i], where)) break;
            // Undone, the stack comes back turned over: the same press must take it again.
            if (options.undo && i + 1 < sol.moves.size()) {
                b.play.Undo();
                if (!b.settle()) break;
                b.look(where + " undone");
                if (!b.swipe(sol.moves[i], where + " after its undo")) break;
            }
        }
        // Adds 1 or 0, so a board counts once however many of its positions failed.
        a.hidden_boards += b.hidden;
        a.unreachable_boards += b.unreachable;
    }
    return a;
}

// Returns 2 for bad arguments, 1 when one of the tested counts is not zero, and 0 otherwise.
int cmd_views(Args& args) {
    auto from = args.integer("from"), to = args.integer("to"), seeds = args.integer("seeds");
    auto w = args.integer("width"), h = args.integer("height");
    if (!from || !to || !seeds || *from < 0 || *to < *from || *to > game::board::k_max_level || *seeds < 1)
        args.errors.push_back("views needs --from A --to B (levels, A <= B) and --seeds N (1 or more)");
    // Once both are known to be given or absent together, testing w alone is enough before reading
    // h.
    if (w.has_value() != h.has_value() || (w && (*w <= 0 || *h <= 0 || *w > 16384 || *h > 16384)))
        args.errors.push_back("--width and --height go together, each from 1 to 16384");
    if (!args.errors.empty()) return 2;
    ViewAuditOptions o;
    if (w) o.width = static_cast<int>(*w), o.height = static_cast<int>(*h);
    o.undo = !args.has("no-undo");
    // Levels 3 to 4 with 2 seeds give (3,1), (3,2), (4,1), (4,2); seeds start at 1.
    std::vector<std::pair<int, std::uint64_t>> boards;
    for (std::int64_t l = *from; l <= *to; ++l)
        for (std::int64_t k = 1; k <= *seeds; ++k) boards.emplace_back(static_cast<int>(l), static_cast<std::uint64_t>(k));
    const ViewAudit a = audit_views(boards, o);
    std::cout << a.json().dump() << "\n";
    return a.hidden_boards || a.unreachable || a.close_pairs || a.hint_astray || a.incomplete ? 1 : 0;
}

} // namespace lab
