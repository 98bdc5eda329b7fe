// Command-line parsing for the lab.
#include "tools/lab_args.h"

#include <algorithm>
#include <charconv>

#include "engine/settings.h"

namespace lab {

// Turns the command line into a command word, an option map and a list of error texts, and reads
// whole numbers back out of that map. Bad arguments add to errors and parsing goes on, so one run
// can report several mistakes. The number readers return nullopt for an absent option as well as a
// malformed one; the malformed one also adds an error, so a caller that must tell them apart
// checks has() or errors.
std::optional<std::int64_t> Args::integer(const std::string& name) {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    std::int64_t v = 0;
    const std::string& s = it->second;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it can't use: "12x" gives 12 with p at the 'x', so p
    // must have reached the end. Empty text and overflow come back in ec.
    if (ec != std::errc() || p != s.data() + s.size()) {
        errors.push_back(std::string("--").append(name).append(" needs a whole number, got '").append(printable(s)).append("'"));
        return std::nullopt;
    }
    return v;
}

std::optional<std::uint64_t> Args::unsigned_integer(const std::string& name) {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    std::uint64_t v = 0;
    const std::string& s = it->second;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) {
        errors.push_back(std::string("--").append(name).append(" needs a whole number from 0 to 18446744073709551615, got '")
                             .append(printable(s))
                             .append("'"));
        return std::nullopt;
    }
    return v;
}

std::string printable(const std::string& text, std::size_t limit) {
    std::string out;
    const std::size_t n = std::min(text.size(), limit);
    for (std::size_t i = 0; i < n; ++i) {
        // Where char is signed, UTF-8 bytes would be negative, pass the < 0x20 test and be
        // escaped.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

Args parse_args(int argc, char** argv, const std::vector<std::string>& valued, const std::vector<std::string>& flags) {
    Args a;
    auto is = [](const std::vector<std::string>& list, const std::string& n) {
        return std::find(list.begin(), list.end(), n) != list.end();
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A single dash is no option: "-x" counts as a plain word.
        if (arg.rfind("--", 0) != 0) {
            if (a.command.empty()) a.command = arg;
            else a.errors.push_back("unexpected argument '" + printable(arg) + "'");
            continue;
        }
        std::string name = arg.substr(2);
        if (name == "set") {
            // The assignment takes effect during parsing, even if a later argument is bad.
            if (i + 1 >= argc || !engine::Settings::global().set_assignment(argv[i + 1]))
                a.errors.push_back("--set needs NAME=VALUE");
            ++i;
        } else if (is(flags, name)) {
            a.options.emplace(name, "1"); // a flag given twice is still just set
        } else if (is(valued, name)) {
            if (i + 1 >= argc) a.errors.push_back(arg + " needs a value");
            else a.options[name] = argv[++i];
        } else {
            a.errors.push_back(std::string("unknown option '").append(printable(arg)).append("'"));
        }
    }
    return a;
}

} // namespace lab
