// Parsing and help text of the desktop game's options.
#include "app/app_args.h"

#include <algorithm>
#include <charconv>

#include "engine/command_line.h"
#include "game/rules/board_code.h"

namespace app {

namespace {
// Converts the whole text or nothing: std::from_chars stops at the first character it cannot use,
// so "12x" leaves end short of the text's end and fails. Empty text, a leading space or plus sign,
// and a number too large for T fail as well. Both bounds are inclusive, and out is written only on
// success, so a caller's default survives a bad value.
template <class T>
bool parse_number(const std::string& text, T& out, T lo, T hi) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Every option of the game, in the order --help lists them.
const std::vector<engine::CommandLineOption>& app_options() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The parser and the help text both read this table. A new entry also needs its own branch in
    // parse_app_args: the chain there has no final else, so a name without one would be passed
    // over with no error.
    static const std::vector<engine::CommandLineOption> options{
        {"help", "", "", "this text", "-h"},
        {"version", "", "", "the game's version"},
        {"data-dir", "DIR", "a folder",
         "keep saved progress in DIR (default $XDG_DATA_HOME/snackstack,\nelse ~/.local/share/snackstack)"},
        {"level", "N", "a level number",
         "open gameplay level N (0-based) at once; with --seed S the same\nboard every time"},
        {"seed", "S", "a number", "the seed of the board (with --level); on its own it seeds the run,\nso levels reached through the menu repeat"},
        {"board", "L-S", "a board code",
         "open the board of that code, L the level as the screens show it (as\n--level L-1 --seed S); the pause panel shows the code of the board in play"},
        {"scene", "N", "a build index",
         "open build index N first: 0 menu, 1 and 3 classic play, 2 level\nselection, 4 timed play, 5 mode selection, 6 item shop, 7 ads test panel"},
        {"width", "W", "a size in pixels", "window width in pixels (default 540; alone, the height follows at 16:9)"},
        {"height", "H", "a size in pixels",
         "window height in pixels (default 960); the window's size frames the\nboard but never changes it"},
        {"fullscreen", "", "", "fill the screen"},
        {"log", "FILE", "a file", "append the game's log to FILE"},
        {"set", "NAME=VALUE", "NAME=VALUE", "change a setting (may be repeated)"},
        {"exit-after-frames", "N", "a frame count", "quit after N frames"},
        {"report-first-frame", "", "", "print \"first-frame SECONDS\" once the first frame is drawn (benchmarks)"},
    };
    return options;
}
} // namespace

// Goes through the items in order and gathers an error for each bad one instead of stopping at the
// first, so one run can report several mistakes. The options may be partly filled when there are
// errors; check ok() before using them.
ParseResult parse_app_args(const std::vector<std::string>& args, const std::vector<int>& scenes) {
    ParseResult r;
    AppOptions& o = r.options;
    const engine::ParsedCommandLine line = engine::parse_command_line(args, app_options());
    // A line that could not be split into items ends here with that single error and the options
    // at their defaults.
    if (!line.ok()) {
        r.errors.push_back(line.error);
        return r;
    }
    // Width and height have defaults, so their values alone cannot tell whether the player gave
    // them; these flags can.
    bool width_given = false, height_given = false, board_given = false, level_or_seed_given = false;
    for (const engine::CommandLineItem& item : line.items) {
        const std::string& a = item.name;
        const std::string& value = item.value;
        // An item without a name is a bare argument that belongs to no option.
        if (a.empty()) {
            r.errors.push_back("unexpected argument '" + engine::printable(value) + "' (see --help)");
        } else if (a == "help") {
            o.help = true;
        } else if (a == "version") {
            o.version = true;
        } else if (a == "fullscreen") {
            o.fullscreen = true;
        } else if (a == "report-first-frame") {
            o.report_first_frame = true;
        } else if (a == "data-dir") {
            // An empty folder is refused because an empty data_dir already means the default
            // place.
            if (value.empty()) r.errors.push_back("--data-dir needs a folder");
            o.data_dir = value;
        } else if (a == "log") {
            o.log_file = value;
        } else if (a == "level") {
            // Set before the value is checked, so a bad --level beside a good --board reports both
            // the number and the clash.
            level_or_seed_given = true;
            int v = 0;
            if (parse_number(value, v, 0, game::board::k_max_level)) o.level = v;
            else r.errors.push_back("--level needs a whole number from 0, not '" + engine::printable(value) + "'");
        } else if (a == "scene") {
            int v = 0;
            // With an empty list any index up to the bound passes; otherwise it must be in the
            // list. The error text below takes the list's minimum and maximum only in the branch
            // where it is not empty.
            const bool known = parse_number(value, v, 0, 1'000'000) &&
                               (scenes.empty() || std::find(scenes.begin(), scenes.end(), v) != scenes.end());
            if (known) o.scene = v;
            else if (scenes.empty())
                r.errors.push_back("--scene needs a build index from 0, not '" + engine::printable(value) + "'");
            else
                r.errors.push_back("--scene needs a build index from " +
                                   std::to_string(*std::min_element(scenes.begin(), scenes.end())) + " to " +
                                   std::to_string(*std::max_element(scenes.begin(), scenes.end())) + ", not '" +
                                   engine::printable(value) + "'");
        } else if (a == "seed") {
            level_or_seed_given = true;
            std::uint64_t v = 0;
            // The full 64-bit range is allowed. Unsigned parsing accepts no minus sign, so "-1" is
            // an error and does not wrap to a huge seed.
            if (parse_number(value, v, std::uint64_t{0}, ~std::uint64_t{0})) o.seed = v;
            else r.errors.push_back("--seed needs a whole number from 0, not '" + engine::printable(value) + "'");
        } else if (a == "board") {
            const auto read = game::board::parse_board_code(value);
            // The commas keep all three assignments under the one else. The level is stored as it
            // comes, so the parsed code must already count from 0, as --level does.
            if (!read.code) r.errors.push_back("--board needs a board code LEVEL-SEED like 12-3: " + read.error);
            else board_given = true, o.level = read.code->level, o.seed = read.code->seed;
        } else if (a == "width" || a == "height") {
            int v = 0;
            if (!parse_number(value, v, 200, 16384))
                r.errors.push_back("--" + a + " needs a size from 200 to 16384 pixels, not '" + engine::printable(value) + "'");
            else if (a == "width") o.width = v, width_given = true;
            else o.height = v, height_given = true;
        } else if (a == "exit-after-frames") {
            long v = 0;
            // The L suffixes matter: the template deduces a single T from v and both bounds, and
            // mixed types would not compile.
            if (parse_number(value, v, 1L, 1'000'000'000L)) o.exit_after_frames = v;
            else r.errors.push_back("--exit-after-frames needs a count from 1, not '" + engine::printable(value) + "'");
        } else if (a == "set") {
            auto eq = value.find('=');
            // Only the first equals sign counts: "a=b=c" and "a=" pass, "=5" has no name and
            // fails.
            if (eq == std::string::npos || eq == 0)
                r.errors.push_back("--set needs NAME=VALUE, not '" + engine::printable(value) + "'");
            else o.settings.push_back(value);
        }
    }
    // Checked after the loop, so the order of the options makes no difference.
    if (board_given && level_or_seed_given) r.errors.push_back("--board names the level and the seed: not with --level or --seed");
    // A size given on its own keeps the portrait shape of the default window.
    if (width_given && !height_given) o.height = o.width * 16 / 9;
    // Multiplying before dividing keeps the ratio in whole numbers, rounded down: --height 1280
    // gives width 720, --height 1000 gives 562.
    if (height_given && !width_given) o.width = o.height * 9 / 16;
    return r;
}

// The options part is generated from the table; the keys and game pad parts are written by hand
// and must be changed along with the controls.
std::string usage_text() {
    return "usage: snackstack [options]\n"
           "\n"
           "Stack the pieces into one sandwich: swipe a stack onto a neighbour, bread at the bottom and top.\n"
           "\n"
           "options (--name VALUE or --name=VALUE):\n" +
           engine::describe_options(app_options()) +
           "\n"
           "keys:\n"
           "  mouse or touch         swipe a stack onto its neighbour\n"
           "  arrows                 move the ring from stack to stack; with a stack picked, move it that way\n"
           "  Enter, Space           pick the stack under the ring, or press the button under it\n"
           "  Escape                 put a picked stack down; back\n"
           "  U, Backspace           undo\n"
           "  H                      hint: the ring goes to the stack to move\n"
           "  Tab, Shift+Tab         walk the buttons of the topmost panel\n"
           "\n"
           "game pad:\n"
           "  d-pad, left stick      the arrows\n"
           "  A                      Enter\n"
           "  B, Start, Back         Escape\n"
           "  X                      undo\n"
           "  Y                      hint\n"
           "  left, right shoulder   Shift+Tab, Tab\n";
}

std::string version_text() {
#ifdef SNACK_VERSION
    // Starting from a std::string lets the macro's text be appended with +; two plain literals
    // could not be added.
    return std::string("snackstack ") + SNACK_VERSION + "\n";
#else
    return "snackstack\n";
#endif
}

} // namespace app
