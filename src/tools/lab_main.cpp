// snackstack-lab: drives the real game headless (generate boards, scripted sessions, solving, autoplay).
#include <cstdio>
#include <iostream>
#include <string>

#include "engine/log.h"
#include "tools/lab_args.h"
#include "tools/lab_commands.h"
#include "tools/lab_promo.h"
#include "tools/lab_stats.h"
#include "tools/lab_ui_audit.h"
#include "tools/lab_views.h"

namespace {
// Command-line entry point: it parses the arguments, then either prints help or hands them to one
// command function and turns the outcome into the exit code. Faults found by the parser, by the
// dispatch chain or by a command all meet in args.errors, so a single place prints them and
// returns 2. The text below is kept by hand and nothing ties it to the dispatch chain, so a
// command added there needs its entry here. It ends with the options heading because main prints
// the generated option list straight after it.
constexpr const char* kUsage = R"(usage: snackstack-lab COMMAND [options] [--set NAME=VALUE ...]

commands:
  generate --level L [--seed S] [--width W --height H]
      load the gameplay scene headless with "MySelected_Level" = L, run its first frame and
      print the board as one JSON object
  drive [--scene N] [--level L] [--seed S] [--width W --height H] [--data-dir D]
      run a script from stdin against the real headless scene (default scene 3), one command a line:
        frames N | seconds T | press X Y | move X Y | release
        swipe COL ROW up|down|left|right [PIXELS] | click NAME | click Class.Operation(args)
        key NAME down|up | set-pref KEY int|float VALUE | time-scale X | hint | dump
        resize W H           the window takes that size in pixels (a phone turning), then one frame
        key NAME down|up     a key: escape, up, down, left, right, enter, space, tab, shift, u,
                             backspace, h, 0 ... 9, dash
        pad BUTTON down|up   a game pad's a, b, x, y, up, down, left, right, lb, rb, start, back;
        stick X Y            its left stick (-1 .. 1, y down): they reach the game as the keys they stand for
        hint                 a real tap on the Hint button
        wait-web [SECONDS]   step frames in real time (60 a second) until no web request is open;
                             after SECONDS (default 10) an error naming the open requests
        a11y-press NAME      press the button a screen reader calls NAME (as the browser's DOM button does)
        a11y-move COL ROW DIR  move the stack of that cell as the browser's board grid does
      dump prints one JSON object: scene, frame, buttons, "texts" (every visible label by name),
      "web_open" (web requests in flight), stacks (each with "press": [X, Y], the centre of the largest
      square of it that shows, where a press picks it, or null when none shows, and "side", that square's
      side in pixels), "pitch" (the camera's, degrees), "hint" ({"cell": [COL, ROW], "dir": "left", "at":
      [X, Y] where its arrow stands} while a move is shown, "none" while it says there is no way, null
      otherwise), "banner" ([x, y, w, h] of the
      banner while it shows, null otherwise), "focus" (the keyboard
      ring's button name, [COL, ROW] of its stack, or null), "picked", prefs, log, sounds,
      "a11y" (what a screen reader finds: modal, dialog, buttons, grid) and "said" (its spoken lines since
      the last dump) ...
      '#' starts a comment; a bad line is reported with its number (exit 2)
  solve --level L --seed S [--fewest]
      print a solution of the generated board, one move "COL ROW DIR" a line, or "unsolvable";
      --fewest prints the fewest moves that finish it first, on a line of its own (the solution is one of those)
  play --level L --seed S [--levels K]
      solve the board, make every move as a real swipe, eat, and wait for the success panel;
      with --levels, go on through the next button and the loading screen, K levels in all;
      with --keys, play it with the keys alone (the ring to each stack, Enter, an arrow; Enter on the
      tap-to-eat button) and print the drive script of key lines that does the same
  stats --from A --to B --seeds N [--json F] [--plot F.png] [--jobs N]
      generate levels A..B with seeds 1..N and print, per difficulty band: the share of boards whose
      first draw could be finished, the shortest solution and the legal opening moves (min/median/max),
      and the solver's time (median/worst, with the slowest board's code); --json writes the figures,
      --plot draws them with gnuplot; --jobs N spreads the boards over N threads (default: one a core
      it may run on), the same figures whatever N
  ui-audit [--scene N] [--level L] [--seed S] [--width W --height H] [--data-dir D] [--css-scale K]
      run a drive script from stdin (as drive; its dumps go to stderr), then print one JSON line:
      {"texts": [{"name", "text", "px", "contrast"}], "overlaps": [{"a", "b"}], "small_targets": [{"name", "css"}]}:
      every visible text with its pixel height and contrast against what lies under it, the widgets of different
      panels that overlap without one containing the other, and the controls under 44 CSS px either way (K screen
      pixels to one CSS pixel, default 1); exits 1 when there is such a control
  views --from A --to B --seeds N [--width W --height H] [--no-undo]
      play levels A..B with seeds 1..N by real swipes, each started at the stack's "press" point, and
      at every position of the solver's route (and after undoing each move, unless --no-undo) check that
      every stack shows a finger of itself, that press points lie a finger apart, that the hint's arrow is
      nearest the stack it names and that every frame of a jump shows every piece; one JSON line of
      counts (exit 1 when any check failed)
  promo-serve [--port P] [--dir D]
      serve a demo promotion feed (/feed.json) and icons on 127.0.0.1 (port 8765; 0 takes a free one),
      files under D first; stop with Ctrl-C
  --help
      this text

options (--name VALUE or --name=VALUE):
)";
} // namespace

// For an unknown word such as "foo" the parser may report nothing; the chain then falls through to
// its last branch, which records "unknown command 'foo' (see --help)", and the check at the end
// prints that and returns 2.
int main(int argc, char** argv) {
    // Set before the parsing and before a command runs, so the level holds for everything that
    // main starts.
    engine::Log::set_stderr_level(engine::LogLevel::Error);
    lab::Args args = lab::parse_args(argc, argv);
    // Help is given only for a command line without faults, so --help next to a bad option reports
    // the option instead. It also comes ahead of the dispatch: "solve --help" prints this text and
    // solves nothing.
    if (args.errors.empty() && (args.has("help") || args.command == "help")) {
        std::fputs(kUsage, stdout);
        // The list is built from lab_options(), so an option described there shows up without an
        // edit to the usage text.
        std::fputs(engine::describe_options(lab::lab_options(), 18).c_str(), stdout);
        return 0;
    }
    // Starts as the code for bad arguments, so a path on which no command runs cannot end as a
    // success.
    int rc = 2;
    if (!args.errors.empty()) rc = 2; // a fault of the command line: nothing runs
    else if (args.command == "generate") rc = lab::cmd_generate(args);
    else if (args.command == "drive") rc = lab::cmd_drive(args);
    else if (args.command == "solve") rc = lab::cmd_solve(args);
    else if (args.command == "play") rc = lab::cmd_play(args);
    else if (args.command == "stats") rc = lab::cmd_stats(args);
    else if (args.command == "ui-audit") rc = lab::cmd_ui_audit(args);
    else if (args.command == "views") rc = lab::cmd_views(args);
    else if (args.command == "promo-serve") rc = lab::cmd_promo_serve(args);
    else args.errors.push_back(args.command.empty() ? "no command given (see --help)"
                                                    : "unknown command '" + lab::printable(args.command) + "' (see --help)");
    // Looked at again after the dispatch because a command may record bad arguments while it reads
    // its options. This one test therefore covers the parser's faults, an unknown or absent
    // command and those found by the command itself.
    if (!args.errors.empty()) {
        // One line: the first fault (a later one may only follow from it).
        std::fprintf(stderr, "snackstack-lab: %s\n", args.errors.front().c_str());
        // A fixed 2 instead of rc, so a recorded fault decides the exit code whatever the command
        // returned.
        return 2;
    }
    // Without a recorded fault the command's own result is passed on unchanged, which lets the 1
    // that the help text describes for ui-audit and views reach the shell.
    return rc;
}
