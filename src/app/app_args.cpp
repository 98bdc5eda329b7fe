// Parsing and help text of the desktop game's options.
#include "app/app_args.h"

#include <algorithm>
#include <charconv>

#include "game/rules/board_code.h"

namespace app {

namespace {
template <class T>
bool parse_number(const std::string& text, T& out, T lo, T hi) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}
} // namespace

ParseResult parse_app_args(const std::vector<std::string>& args, const std::vector<int>& scenes) {
    ParseResult r;
    AppOptions& o = r.options;
    bool width_given = false, height_given = false, board_given = false, level_or_seed_given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        bool inline_value = false;
        if (a.rfind("--", 0) == 0) {
            if (auto eq = a.find('='); eq != std::string::npos && a.rfind("--set", 0) != 0) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                inline_value = true;
            }
        }
        auto take = [&](const char* what) -> bool {
            if (inline_value) return true;
            if (i + 1 >= args.size()) {
                r.errors.push_back(a + " needs " + what);
                return false;
            }
            value = args[++i];
            return true;
        };
        if (a == "--level" || a == "--seed") level_or_seed_given = true;
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--report-first-frame") o.report_first_frame = true;
        else if (a == "--data-dir") {
            if (take("a folder")) {
                if (value.empty()) r.errors.push_back("--data-dir needs a folder");
                o.data_dir = value;
            }
        } else if (a == "--log") {
            if (take("a file")) o.log_file = value;
        } else if (a == "--level") {
            int v = 0;
            if (take("a level number")) {
                if (parse_number(value, v, 0, game::board::k_max_level)) o.level = v;
                else r.errors.push_back("--level needs a whole number from 0, not '" + value + "'");
            }
        } else if (a == "--scene") {
            int v = 0;
            if (take("a build index")) {
                const bool known = parse_number(value, v, 0, 1'000'000) &&
                                   (scenes.empty() || std::find(scenes.begin(), scenes.end(), v) != scenes.end());
                if (known) o.scene = v;
                else if (scenes.empty()) r.errors.push_back("--scene needs a build index from 0, not '" + value + "'");
                else
                    r.errors.push_back("--scene needs a build index from " +
                                       std::to_string(*std::min_element(scenes.begin(), scenes.end())) + " to " +
                                       std::to_string(*std::max_element(scenes.begin(), scenes.end())) + ", not '" +
                                       value + "'");
            }
        } else if (a == "--seed") {
            std::uint64_t v = 0;
            if (take("a number")) {
                if (parse_number(value, v, std::uint64_t{0}, ~std::uint64_t{0})) o.seed = v;
                else r.errors.push_back("--seed needs a whole number from 0, not '" + value + "'");
            }
        } else if (a == "--board") {
            if (take("a board code")) {
                const auto read = game::board::parse_board_code(value);
                if (!read.code) r.errors.push_back("--board needs a board code LEVEL-SEED like 12-3: " + read.error);
                else board_given = true, o.level = read.code->level, o.seed = read.code->seed;
            }
        } else if (a == "--width" || a == "--height") {
            int v = 0;
            if (take("a size in pixels")) {
                if (!parse_number(value, v, 200, 16384)) r.errors.push_back(a + " needs a size from 200 to 16384 pixels, not '" + value + "'");
                else if (a == "--width") o.width = v, width_given = true;
                else o.height = v, height_given = true;
            }
        } else if (a == "--exit-after-frames") {
            long v = 0;
            if (take("a frame count")) {
                if (parse_number(value, v, 1L, 1'000'000'000L)) o.exit_after_frames = v;
                else r.errors.push_back("--exit-after-frames needs a count from 1, not '" + value + "'");
            }
        } else if (a == "--set" || a.rfind("--set=", 0) == 0) {
            if (a.size() > 6) value = a.substr(6);
            else if (i + 1 < args.size()) value = args[++i];
            else {
                r.errors.push_back("--set needs NAME=VALUE");
                continue;
            }
            auto eq = value.find('=');
            if (eq == std::string::npos || eq == 0) r.errors.push_back("--set needs NAME=VALUE, not '" + value + "'");
            else o.settings.push_back(value);
        } else {
            r.errors.push_back("unknown option '" + args[i] + "' (see --help)");
        }
    }
    if (board_given && level_or_seed_given) r.errors.push_back("--board names the level and the seed: not with --level or --seed");
    // A size given on its own keeps the portrait shape of the default window.
    if (width_given && !height_given) o.height = o.width * 16 / 9;
    if (height_given && !width_given) o.width = o.height * 9 / 16;
    return r;
}

std::string usage_text() {
    return "usage: snackstack [options]\n"
           "\n"
           "Stack the pieces into one sandwich: swipe a stack onto a neighbour, bread at the bottom and top.\n"
           "\n"
           "options:\n"
           "  --help                 this text\n"
           "  --version              the game's version\n"
           "  --data-dir DIR         keep saved progress in DIR (default $XDG_DATA_HOME/snackstack,\n"
           "                         else ~/.local/share/snackstack)\n"
           "  --level N [--seed S]   open gameplay level N (0-based) at once; the same level, seed and\n"
           "                         window size always give the same board\n"
           "  --seed S               on its own: seeds the run, so levels reached through the menu repeat\n"
           "  --scene N              open build index N first: 0 menu, 1 and 3 classic play, 2 level\n"
           "                         selection, 4 timed play, 5 mode selection, 6 item shop, 7 ads test panel\n"
           "  --board L-S            open the board of that code, L the level as the screens show it (as\n"
           "                         --level L-1 --seed S); the pause panel shows the code of the board in play\n"
           "  --width W --height H   window size in pixels (default 540 x 960)\n"
           "  --fullscreen           fill the screen\n"
           "  --log FILE             append the game's log to FILE\n"
           "  --set NAME=VALUE       change a setting (may be repeated)\n"
           "  --exit-after-frames N  quit after N frames\n"
           "\n"
           "Mouse or touch: swipe a stack. Escape: back.\n";
}

std::string version_text() {
#ifdef SNACK_VERSION
    return std::string("snackstack ") + SNACK_VERSION + "\n";
#else
    return "snackstack\n";
#endif
}

} // namespace app
