// The one command-line grammar of the game and the lab: --name=value and --name value alike, and the faults of
// each form, read by both programs' parsers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_args.h"
#include "tools/lab_args.h"

namespace {

// Runs tables of command lines through the game's parser and the lab's, and checks either the
// first error or the parsed options. A case with an empty error must parse, and its then callback,
// if it has one, inspects the result; a case with an error is compared by its exact message. The
// same spellings appear in both tables, which holds the two programs to one grammar. The last test
// compares the help texts with the options they have to describe.
struct GameCase {
    std::vector<std::string> args;
    std::string error; // the first error, or empty for a line that parses
    std::function<void(const app::AppOptions&)> then = nullptr;
};

// The lab keeps its values as text under their option names, so its callbacks look them up by name
// where the game's read typed fields.
struct LabCase {
    std::vector<std::string> args;
    std::string error;
    std::function<void(const lab::Args&)> then = nullptr;
};

std::string joined(const std::vector<std::string>& args) {
    std::string s;
    // An empty argument is shown as '' so that it stays visible in the trace of a failing case.
    for (const auto& a : args) s += (s.empty() ? "" : " ") + (a.empty() ? std::string("''") : a);
    return s;
}

} // namespace

TEST(CommandLine, TheGameReadsBothFormsAndRefusesAnOptionTakenForAValue) {
    // One check shared by three spellings of the same line, so they must all give the same result.
    auto level_12_seed_3 = [](const app::AppOptions& o) {
        EXPECT_EQ(o.level, 12);
        EXPECT_EQ(o.seed, 3u);
    };
    // A separate value that looks like an option is refused, while after = it is taken as it
    // stands: "--log -odd.log" fails and "--log=-odd.log" passes. A negative number is not
    // mistaken for an option, so "--seed -1" gets the seed's own message. A setting may contain
    // further = signs, as "b=2=3" does.
    const std::vector<GameCase> cases{
        {{"--level=12", "--seed=3"}, "", level_12_seed_3},
        {{"--level", "12", "--seed", "3"}, "", level_12_seed_3},
        {{"--level=12", "--seed", "3"}, "", level_12_seed_3},
        {{"--level=12", "--level=13"}, "", [](const app::AppOptions& o) { EXPECT_EQ(o.level, 13) << "the last one counts"; }},
        {{"--width=720", "--height", "1280", "--fullscreen"}, "",
         [](const app::AppOptions& o) {
             EXPECT_EQ(o.width, 720);
             EXPECT_EQ(o.height, 1280);
             EXPECT_TRUE(o.fullscreen);
         }},
        {{"--set", "a=1", "--set=b=2=3"}, "",
         [](const app::AppOptions& o) { EXPECT_EQ(o.settings, (std::vector<std::string>{"a=1", "b=2=3"})); }},
        {{"--log=-odd.log"}, "", [](const app::AppOptions& o) { EXPECT_EQ(o.log_file, "-odd.log") << "after = anything goes"; }},
        {{"-h"}, "", [](const app::AppOptions& o) { EXPECT_TRUE(o.help); }},
        {{"--level", "--seed", "3"}, "--level needs a level number, not the option '--seed'"},
        {{"--set", "--level=2"}, "--set needs NAME=VALUE, not the option '--level=2'"},
        {{"--log", "-odd.log"}, "--log needs a file, not the option '-odd.log'"},
        {{"--seed", "-1"}, "--seed needs a whole number from 0, not '-1'"}, // a number: the value's own check speaks
        {{"--level"}, "--level needs a level number"},
        {{"--board="}, "--board needs a board code LEVEL-SEED like 12-3: Type a board code, like 12-3"},
        {{"--data-dir="}, "--data-dir needs a folder"},
        {{"--fullscreen=yes"}, "--fullscreen takes no value, not 'yes'"},
        {{"--bogus=3"}, "unknown option '--bogus' (see --help)"},
        {{"-x"}, "unknown option '-x' (see --help)"},
        {{"level", "3"}, "unexpected argument 'level' (see --help)"},
    };
    for (const GameCase& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const app::ParseResult r = app::parse_app_args(c.args);
        // Only the first error is compared; a line may produce more, and those are not checked.
        EXPECT_EQ(r.errors.empty() ? "" : r.errors.front(), c.error);
        // The callback runs only on a line that parsed; an unexpected error has already been
        // reported by the comparison above.
        if (c.then && r.ok()) c.then(r.options);
    }
}

TEST(CommandLine, TheLabReadsBothFormsAndEachCommandItsOwnOptions) {
    auto solve_12_3 = [](const lab::Args& a) {
        EXPECT_EQ(a.command, "solve");
        EXPECT_EQ(a.text("level"), "12");
        EXPECT_EQ(a.text("seed"), "3");
    };
    // The command may stand after an option, as in the third case. An option known to the lab but
    // foreign to the command gets a different message from one that is known nowhere: "--port"
    // against "--bogus" under solve.
    const std::vector<LabCase> cases{
        {{"solve", "--level=12", "--seed=3"}, "", solve_12_3},
        {{"solve", "--level", "12", "--seed", "3"}, "", solve_12_3},
        {{"--level", "12", "solve", "--seed=3"}, "", solve_12_3},
        {{"stats", "--from=1", "--to", "3", "--seeds=2", "--json="}, "",
         [](const lab::Args& a) {
             EXPECT_EQ(a.text("to"), "3");
             EXPECT_TRUE(a.has("json"));
             // The fallback "x" is for an option that is absent; "--json=" is present with an
             // empty value, so the fallback must not be used.
             EXPECT_EQ(a.text("json", "x"), "") << "an empty value is a value";
         }},
        {{"play", "--keys", "--levels=2"}, "", [](const lab::Args& a) { EXPECT_EQ(a.text("keys"), "1"); }},
        {{"solve", "--seed", "-1"}, "", [](const lab::Args& a) { EXPECT_EQ(a.text("seed"), "-1") << "solve refuses it itself"; }},
        {{"promo-serve", "--port=0", "--dir", "/tmp"}, "", [](const lab::Args& a) { EXPECT_EQ(a.text("dir"), "/tmp"); }},
        {{"-h"}, "", [](const lab::Args& a) { EXPECT_TRUE(a.has("help")); }},
        {{"solve", "--level", "--seed", "3"}, "--level needs a level index, not the option '--seed'"},
        {{"drive", "--data-dir", "--scene=0"}, "--data-dir needs a folder, not the option '--scene=0'"},
        {{"generate", "--level"}, "--level needs a level index"},
        {{"solve", "--port", "1"}, "--port is not an option of solve (see --help)"},
        {{"stats", "--level=3"}, "--level is not an option of stats (see --help)"},
        {{"play", "--keys=yes"}, "--keys takes no value, not 'yes'"},
        {{"drive", "--set", "novalue"}, "--set needs NAME=VALUE, not 'novalue'"},
        {{"solve", "--bogus", "2"}, "unknown option '--bogus' (see --help)"},
        {{"solve", "12"}, "unexpected argument '12'"},
    };
    for (const LabCase& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const lab::Args a = lab::parse_args(c.args);
        EXPECT_EQ(a.errors.empty() ? "" : a.errors.front(), c.error);
        if (c.then && a.errors.empty()) c.then(a);
    }
}

// --help says what each option does, in both programs, from the same list the parser reads.
TEST(CommandLine, HelpDescribesEveryOption) {
    const std::string game = app::usage_text();
    for (const char* o : {"--level N", "--seed S", "--board L-S", "--scene N", "--data-dir DIR", "--width W", "--height H",
                          "--fullscreen", "--log FILE", "--set NAME=VALUE", "--exit-after-frames N", "--version"})
        EXPECT_NE(game.find(o), std::string::npos) << o;
    EXPECT_NE(game.find("never changes it"), std::string::npos) << "the window's size does not change the board";
    // The last entry includes the padding between the key and its action, so changing the width of
    // that column in the help breaks this check.
    for (const char* key : {"U, Backspace", "Tab, Shift+Tab", "d-pad, left stick", "X                      undo"})
        EXPECT_NE(game.find(key), std::string::npos) << key;
    const std::string lab = engine::describe_options(lab::lab_options());
    // Walks the options each command accepts, so one added to a command but left out of the
    // described list fails here with the command's name.
    for (const lab::LabCommand& c : lab::lab_commands())
        for (const std::string& o : c.options) EXPECT_NE(lab.find("--" + o), std::string::npos) << c.name << " --" << o;
}
