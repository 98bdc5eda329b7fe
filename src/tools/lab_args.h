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
    std::string text(const std::string& name, const std::string& fallback = "") const {
        auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
};

// `valued` lists the options that take a value; `flags` those that don't.
Args parse_args(int argc, char** argv, const std::vector<std::string>& valued, const std::vector<std::string>& flags);

} // namespace lab
