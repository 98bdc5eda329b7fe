// The lab's commands.
#include "tools/lab_commands.h"

#include <iostream>

#include "tools/lab_drive.h"
#include "tools/lab_play.h"

namespace lab {

bool session_options(Args& args, SessionOptions& o, bool level_required) {
    if (auto v = args.integer("level")) o.level = static_cast<int>(*v);
    else if (level_required && !args.has("level")) args.errors.push_back("--level is required");
    if (auto v = args.integer("seed")) o.seed = static_cast<std::uint64_t>(*v);
    if (auto v = args.integer("scene")) o.scene = static_cast<int>(*v);
    auto w = args.integer("width"), h = args.integer("height");
    if (w.has_value() != h.has_value()) args.errors.push_back("--width and --height go together");
    if (w && h) {
        if (*w <= 0 || *h <= 0 || *w > 16384 || *h > 16384) args.errors.push_back("screen size out of range");
        o.width = static_cast<int>(*w);
        o.height = static_cast<int>(*h);
    }
    o.data_dir = args.text("data-dir");
    return args.errors.empty();
}

int cmd_generate(Args& args) {
    SessionOptions o;
    if (!session_options(args, o, true)) return 2;
    Session s(o);
    std::cout << s.generate_json().dump() << "\n";
    return 0;
}

} // namespace lab

namespace lab {

int cmd_drive(Args& args) {
    SessionOptions o;
    if (!session_options(args, o, false)) return 2;
    o.temp_data_dir = o.data_dir.empty();
    Session s(o);
    Driver d(s);
    return d.run_script(std::cin, std::cout, std::cerr);
}

int cmd_solve(Args& args) {
    SessionOptions o;
    if (!session_options(args, o, true)) return 2;
    Session s(o);
    SolveResult r = solve(s.plain_board());
    if (!r.solved) {
        std::cout << "unsolvable\n";
        return 0;
    }
    for (const Move& m : r.moves) std::cout << m.col << " " << m.row << " " << dir_name(m.dir) << "\n";
    return 0;
}

int cmd_play(Args& args) {
    SessionOptions o;
    if (!session_options(args, o, true)) return 2;
    auto levels = args.integer("levels");
    if (!args.errors.empty()) return 2;
    if (levels && (*levels < 1 || *levels > 100000)) {
        args.errors.push_back("--levels must be 1 or more");
        return 2;
    }
    Session s(o);
    Driver d(s);
    for (std::int64_t k = 0; k < levels.value_or(1); ++k) {
        if (k > 0) {
            std::string failure;
            if (!go_to_next_level(s, d, failure)) {
                std::cout << "failed: " << failure << "\n";
                return 1;
            }
        }
        PlayResult r = autoplay(s, d);
        int index = s.engine().prefs().get_int("MySelected_Level");
        if (!r.ok) {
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
