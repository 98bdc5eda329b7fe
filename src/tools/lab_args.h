// Command-line parsing shared by the lab's commands.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lab {

// Options as --name value pairs (and bare --flags); --set NAME=VALUE goes to the settings store.
struct Args {
    std::string command;
    std::map<std::string, std::string> options;
    std::vector<std::string> errors;

    bool has(const std::string& name) const { return options.count(name) != 0; }
    std::optional<std::int64_t> integer(const std::string& name); // records an error if malformed
    // 0 .. 2^64 - 1; a sign, "-1" included, is an error (it would wrap to the largest value).
    std::optional<std::uint64_t> unsigned_integer(const std::string& name);
    std::string text(const std::string& name, const std::string& fallback = "") const {
        auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
};

// `text` as it may be shown on a terminal: control bytes as \xNN (a script's or argument's bytes are outside
// input), and at most `limit` bytes of it followed by "..." when longer. Other bytes, UTF-8 included, stay.
std::string printable(const std::string& text, std::size_t limit = 200);

// `valued` lists the options that take a value; `flags` those that don't.
Args parse_args(int argc, char** argv, const std::vector<std::string>& valued, const std::vector<std::string>& flags);

} // namespace lab
