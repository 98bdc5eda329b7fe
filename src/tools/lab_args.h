// Command-line parsing shared by the lab's commands: the game's grammar (engine/command_line.h), the lab's options.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/command_line.h"

namespace lab {

// The command and its options by name (a flag's value is "1"); --set NAME=VALUE goes to the settings store.
struct Args {
    std::string command;
    std::map<std::string, std::string> options;
    std::vector<std::string> errors; // the first is the one shown

    bool has(const std::string& name) const { return options.count(name) != 0; }
    std::optional<std::int64_t> integer(const std::string& name); // records an error if malformed
    // 0 .. 2^64 - 1; a sign, "-1" included, is an error (it would wrap to the largest value).
    std::optional<std::uint64_t> unsigned_integer(const std::string& name);
    std::string text(const std::string& name, const std::string& fallback = "") const {
        auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
};

using engine::printable;

// Every option of the lab, once, with what --help says of it.
const std::vector<engine::CommandLineOption>& lab_options();

// A command and the options it takes (names of lab_options; --help and --set go with every command).
struct LabCommand {
    std::string name;
    std::vector<std::string> options;
};
const std::vector<LabCommand>& lab_commands();

// `argv` as main has it. The first word that is not an option is the command; an option its command does not
// take, a second such word and every fault of grammar are errors.
Args parse_args(int argc, char** argv);
Args parse_args(const std::vector<std::string>& args);

} // namespace lab
