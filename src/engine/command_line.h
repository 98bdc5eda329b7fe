// One grammar for the command lines of the game and the lab: `--name=value` and `--name value` alike, bare
// `--flags`, words that are not options (a command) kept in order. Each program lists its options once, with the
// words its --help shows for them; parse_command_line checks the grammar and the program checks the values.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct CommandLineOption {
    std::string name;     // without the dashes: "level"
    std::string value;    // what the value is called in --help ("N", "DIR"); empty: a flag, which takes none
    std::string needs;    // "a level number": the error when the value is missing reads "--level needs a level number"
    std::string help;     // what the option does, for --help (may hold new lines)
    std::string alias{};  // a short spelling of a flag ("-h"), or none
};

struct CommandLineItem {
    std::string name;  // the option's name, or empty for a word that is not an option
    std::string value; // the option's value ("" for a flag), or the word itself
};

struct ParsedCommandLine {
    std::vector<CommandLineItem> items; // in the order given
    std::string error;                  // the first fault of grammar, or empty
    bool ok() const { return error.empty(); }
};

// `args` without the program's name. A value given as the next word may not look like an option (a dash and then
// anything but a digit: "--seed", "-h"): `--level --seed 3` is refused rather than read as level "--seed". Such a
// value can still be given with an equals sign (`--log=-x`). Unknown options and a value given to a flag are faults.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args, const std::vector<CommandLineOption>& options);

// The options' lines of a --help text: "  --name VALUE   what it does", the help's further lines indented alike.
std::string describe_options(const std::vector<CommandLineOption>& options, std::size_t column = 24);

// `text` as it may be shown on a terminal: control bytes as \xNN (arguments are outside input), and at most `limit`
// bytes of it followed by "..." when longer. Other bytes, UTF-8 included, stay.
std::string printable(const std::string& text, std::size_t limit = 200);

} // namespace engine
