// Command-line parsing for the lab.
#include "tools/lab_args.h"

#include <algorithm>
#include <charconv>

#include "engine/settings.h"

namespace lab {

namespace {
// The option's value as a whole number of type T, or none; a malformed value records an error naming `range`.
template <class T>
std::optional<T> whole_number(Args& args, const std::string& name, const char* range) {
    auto it = args.options.find(name);
    // An absent option is no error, so the caller can apply its own default; has() tells this case
    // from a malformed value, which also gives none.
    if (it == args.options.end()) return std::nullopt;
    T v = 0;
    const std::string& s = it->second;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Both tests are needed. "12x" yields 12 without an error but stops at the x, while a number
    // too large for T has all its digits consumed and reports a range error. An empty value fails
    // as well.
    if (ec != std::errc() || p != s.data() + s.size()) {
        // Recorded at each call, so ask for an option once or the same message appears twice.
        args.errors.push_back("--" + name + " needs a whole number" + range + ", got '" + printable(s) + "'");
        return std::nullopt;
    }
    return v;
}
} // namespace

std::optional<std::int64_t> Args::integer(const std::string& name) { return whole_number<std::int64_t>(*this, name, ""); }

std::optional<std::uint64_t> Args::unsigned_integer(const std::string& name) {
    // The range text is joined straight onto "a whole number", hence its leading space.
    return whole_number<std::uint64_t>(*this, name, " from 0 to 18446744073709551615");
}

const std::vector<engine::CommandLineOption>& lab_options() {
    // An empty second text marks a flag, an option without a value; parse_args tests for exactly
    // that. A new option must also be listed under its commands in lab_commands(), or parse_args
    // refuses it.
    static const std::vector<engine::CommandLineOption> options{
        {"level", "L", "a level index", "level index (0-based)"},
        {"seed", "S", "a seed", "seed of the shared random draw: the same arguments give the same board"},
        {"width", "W", "a width in pixels", "screen width in pixels (default 1080); the size frames the board,\nit never changes it"},
        {"height", "H", "a height in pixels", "screen height in pixels (default 1920)"},
        {"scene", "N", "a build index", "build index to load (drive, ui-audit; default 3)"},
        {"data-dir", "D", "a folder", "keep the preference store in D (drive; default a fresh temporary folder)"},
        {"levels", "K", "a count of levels", "play K levels in all (play)"},
        {"keys", "", "", "play with the keys alone and print their drive script (play)"},
        {"fewest", "", "", "print the fewest moves that finish the board first, on a line of its own (solve)"},
        {"css-scale", "K", "screen pixels to a CSS pixel", "screen pixels to one CSS pixel, for the 44 CSS px targets (ui-audit;\ndefault 1)"},
        {"from", "A", "a level index", "first level (stats, views)"},
        {"to", "B", "a level index", "last level (stats, views)"},
        {"seeds", "N", "a count of seeds", "seeds 1..N of each level (stats, views)"},
        {"json", "F", "a file", "write the figures to F as JSON (stats)"},
        {"plot", "F.png", "a file", "draw the figures into F.png with gnuplot (stats)"},
        {"jobs", "N", "a count of threads", "threads to share the boards out over (stats; default one a core)"},
        {"no-undo", "", "", "walk the route without undoing each move and making it again (views)"},
        {"port", "P", "a port", "port on 127.0.0.1 (promo-serve; default 8765, 0 takes a free one)"},
        {"dir", "D", "a folder", "serve the files under D first (promo-serve)"},
        {"set", "NAME=VALUE", "NAME=VALUE", "change a setting (may be repeated)"},
        {"help", "", "", "this text", "-h"},
    };
    return options;
}

const std::vector<LabCommand>& lab_commands() {
    // Declared ahead of the commands because their initialisers copy it.
    static const std::vector<std::string> scene_options{"level", "seed", "width", "height", "scene", "data-dir", "levels", "keys"};
    static const std::vector<LabCommand> commands{
        {"generate", scene_options},
        {"drive", scene_options},
        {"solve", [] {
             // Works on a copy, so the extra option is accepted by this command and not by the
             // others that share the list.
             auto o = scene_options;
             o.push_back("fewest");
             return o;
         }()},
        {"play", scene_options},
        {"ui-audit", [] {
             auto o = scene_options;
             o.push_back("css-scale");
             return o;
         }()},
        {"stats", {"from", "to", "seeds", "json", "plot", "jobs"}},
        {"views", {"from", "to", "seeds", "width", "height", "no-undo"}},
        {"promo-serve", {"port", "dir"}},
        {"help", {}},
    };
    return commands;
}

// Works in two passes: the first sorts the words into command, settings and options, the second
// checks the options against the command. Faults are collected in `errors` and not thrown, so the
// caller has to look there before using the result.
Args parse_args(const std::vector<std::string>& words) {
    Args a;
    const engine::ParsedCommandLine line = engine::parse_command_line(words, lab_options());
    if (!line.ok()) {
        // A fault of grammar ends the work here, with no command set and no setting changed.
        a.errors.push_back(line.error);
        return a;
    }
    for (const engine::CommandLineItem& item : line.items) {
        if (item.name.empty()) {
            if (a.command.empty()) a.command = item.value;
            else a.errors.push_back("unexpected argument '" + printable(item.value) + "'");
        } else if (item.name == "set") {
            // Takes effect at once on the global settings, so an assignment stays in force even if
            // a later word is an error. It is not stored in `options`, which is why no command has
            // to list "set".
            if (!engine::Settings::global().set_assignment(item.value))
                a.errors.push_back("--set needs NAME=VALUE, not '" + printable(item.value) + "'");
        } else {
            const auto& all = lab_options();
            // The result is dereferenced without a test for end(), so this relies on the parser
            // returning only names from the table it was given.
            const bool flag = std::find_if(all.begin(), all.end(), [&](const engine::CommandLineOption& o) {
                                  return o.name == item.name;
                              })->value.empty();
            // Plain assignment, so if an option comes up twice the later value replaces the
            // earlier one.
            a.options[item.name] = flag ? "1" : item.value; // a flag given twice is still just set
        }
    }
    const auto& commands = lab_commands();
    // Looked up only after all the words are read, because options may come before the command:
    // "--fewest solve" has to pass just as "solve --fewest" does.
    const auto command = std::find_if(commands.begin(), commands.end(), [&](const LabCommand& c) { return c.name == a.command; });
    if (command == commands.end()) return a; // the caller names the missing or unknown command
    // The map runs in name order, not in the order typed. With --port and --dir both given to
    // solve, the error for --dir comes first and is the one shown.
    for (const auto& [name, value] : a.options) {
        if (name == "help") continue;
        if (std::find(command->options.begin(), command->options.end(), name) == command->options.end())
            a.errors.push_back("--" + name + " is not an option of " + a.command + " (see --help)");
    }
    return a;
}

// Skips the program's own name, so argc must be at least 1.
Args parse_args(int argc, char** argv) { return parse_args(std::vector<std::string>(argv + 1, argv + argc)); }

} // namespace lab
