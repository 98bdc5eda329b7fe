// The lab's commands.
#include "tools/lab_commands.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "game/rules/board_code.h"
#include "game/rules/solver.h"
#include "engine/random.h"
#include "game/level/level_manager.h"
#include "game/scenes/board_layouts.h"
#include "game/scenes/build_table.h"
#include "game/state/pref_keys.h"
#include "tools/lab_drive.h"
#include "tools/lab_play.h"

namespace lab {

namespace {
// The desktop game takes the same range, so a level that works in one works in the other.
constexpr std::int64_t kMaxLevel = game::board::k_max_level;
} // namespace

// Fills `o` from the arguments and records the faults it meets without stopping at the first. The
// result is false if args.errors holds anything, including what parsing left there. Use `o` only
// after true: a refused size or data folder is still stored in it.
bool session_options(Args& args, SessionOptions& o, bool level_required) {
    if (auto v = args.integer("level")) {
        if (*v < 0 || *v > kMaxLevel)
            args.errors.push_back("--level needs a level index from 0 to " + std::to_string(kMaxLevel) + ", not " +
                                  std::to_string(*v));
        else o.level = static_cast<int>(*v);
    } else if (level_required && !args.has("level")) {
        args.errors.push_back("--level is required");
    }
    if (auto v = args.unsigned_integer("seed")) o.seed = *v;
    if (auto v = args.integer("scene")) {
        const auto indices = game::make_build_table().indices();
        // A membership test, not a range test: an index in a gap between the first and the last is
        // refused too.
        if (std::find(indices.begin(), indices.end(), *v) == indices.end())
            args.errors.push_back("--scene needs a build index from " + std::to_string(indices.front()) + " to " +
                                  std::to_string(indices.back()) + ", not " + std::to_string(*v));
        else o.scene = static_cast<int>(*v);
    }
    auto w = args.integer("width"), h = args.integer("height");
    // A malformed size reads as absent, so beside a good partner it causes this error as well; the
    // one naming the bad value was recorded earlier and stays first.
    if (w.has_value() != h.has_value()) args.errors.push_back("--width and --height go together");
    if (w && h) {
        if (*w <= 0 || *h <= 0 || *w > 16384 || *h > 16384) args.errors.push_back("screen size out of range");
        o.width = static_cast<int>(*w);
        o.height = static_cast<int>(*h);
    }
    o.data_dir = args.text("data-dir");
    if (args.has("data-dir")) {
        std::error_code ec;
        // With the error_code overload a missing path comes back as a status instead of an
        // exception.
        const auto st = std::filesystem::status(o.data_dir, ec);
        // A missing folder is made on the first save; anything else there is not a folder to keep prefs in.
        if (o.data_dir.empty()) args.errors.push_back("--data-dir needs a folder");
        else if (std::filesystem::exists(st) && !std::filesystem::is_directory(st))
            args.errors.push_back("--data-dir '" + o.data_dir + "' is not a folder");
    }
    return args.errors.empty();
}

int cmd_generate(Args& args) {
    SessionOptions o;
    // Status 2 stands for bad arguments, with the reasons left in args.errors; cmd_play uses 1 for
    // a level that failed.
    if (!session_options(args, o, true)) return 2;
    Session s(o);
    std::cout << json_text(s.generate_json()) << "\n";
    return 0;
}

} // namespace lab

namespace lab {

int cmd_drive(Args& args) {
    SessionOptions o;
    if (!session_options(args, o, false)) return 2;
    // Set only when no folder was named, so a drive without --data-dir does not write to a lasting
    // store.
    o.temp_data_dir = o.data_dir.empty();
    Session s(o);
    Driver d(s);
    return d.run_script(std::cin, std::cout, std::cerr);
}

int cmd_solve(Args& args) {
    SessionOptions o;
    if (!session_options(args, o, true)) return 2;
    // The board its code names, from the functions: no scene is needed to solve it.
    const std::uint64_t seed = o.seed ? *o.seed : static_cast<std::uint64_t>(engine::Random().range(0, game::board::k_fresh_seeds));
    const auto board = game::board_of_code({o.level.value_or(0), seed});
    // No board for the code and no solution for the board give the same word and status 0, so a
    // script has to read the output, not the status.
    if (!board) {
        std::cout << "unsolvable\n";
        return 0;
    }
    const game::board::SolveResult r = game::board::solve(board->board.position);
    if (!r.solved) {
        std::cout << "unsolvable\n";
        return 0;
    }
    // The fewest moves first: every finish takes as many, so the solution printed is one of the fewest.
    if (args.has("fewest")) std::cout << r.moves.size() << "\n";
    for (const game::board::Move& m : r.moves) std::cout << m.col << " " << m.row << " " << game::board::dir_name(m.dir) << "\n";
    return 0;
}

int cmd_play(Args& args) {
    SessionOptions o;
    if (!session_options(args, o, true)) return 2;
    auto levels = args.integer("levels");
    // Checked again because --levels was read after session_options gave its verdict; a malformed
    // count would otherwise pass for an absent one and play a single level.
    if (!args.errors.empty()) return 2;
    if (levels && (*levels < 1 || *levels > 100000)) {
        args.errors.push_back("--levels must be 1 or more");
        return 2;
    }
    Session s(o);
    Driver d(s);
    for (std::int64_t k = 0; k < levels.value_or(1); ++k) {
        // The step to the next level comes before each play but the first, so none follows the
        // last: --levels 3 plays three levels and moves on twice.
        if (k > 0) {
            std::string failure;
            if (!go_to_next_level(s, d, failure)) {
                std::cout << "failed: " << failure << "\n";
                return 1;
            }
        }
        // Key play covers one level and returns from inside the loop, so it is taken only without
        // --levels; with both given, autoplay runs.
        if (args.has("keys") && !levels) {
            KeyPlayResult r = keyplay(s, d);
            if (!r.ok) {
                std::cout << "failed: " << r.failure << "\n";
                return 1;
            }
            std::cout << r.script;
            return 0;
        }
        PlayResult r = autoplay(s, d);
        // The stored index is 0-based and printed plus one: 4 shows as level 5.
        int index = game::keys::read_int(s.engine().prefs(), game::keys::MySelected_Level);
        if (!r.ok) {
            // Levels finished before this one have already printed their lines, so the output
            // shows how far the run came.
            std::cout << "level " << index + 1 << " failed: " << r.failure << "\n";
            return 1;
        }
        std::cout << "level complete: " << r.moves << " moves, " << r.frames << " frames";
        if (levels) std::cout << " (level " << index + 1 << ")";
        std::cout << "\n";
    }
    return 0;
}

} // namespace lab
