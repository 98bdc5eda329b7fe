// The command-line grammar the game and the lab share.
#include "engine/command_line.h"

#include <algorithm>

namespace engine {

namespace {
// "-h", "--seed", "-x": a dash, then anything but a digit ("-1" is a number, for the value's own check to judge).
bool looks_like_option(const std::string& word) {
    // The size test comes first, so an empty word or a lone "-" counts as a plain word and word[1]
    // is not read for them.
    return word.size() >= 2 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}
} // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& args, const std::vector<CommandLineOption>& options) {
    ParsedCommandLine r;
    auto fail = [&](std::string message) {
        if (r.error.empty()) r.error = std::move(message);
    };
    // A recorded error ends the loop through r.ok(), yet the items parsed before the fault stay in
    // the result.
    for (std::size_t i = 0; i < args.size() && r.ok(); ++i) {
        const std::string& word = args[i];
        if (!looks_like_option(word)) {
            r.items.push_back({"", word});
            continue;
        }
        const auto eq = word.find('=');
        // Without an equals sign `eq` is npos and substr takes the whole word. Only the first one
        // splits: `--log=a=b` gives the value "a=b".
        const std::string spelled = word.substr(0, eq);
        const auto known = std::find_if(options.begin(), options.end(), [&](const CommandLineOption& o) {
            // Names are stored without dashes, aliases with theirs. The empty check keeps options
            // without an alias out of the comparison.
            return spelled == "--" + o.name || (!o.alias.empty() && spelled == o.alias);
        });
        if (known == options.end()) {
            fail("unknown option '" + printable(spelled) + "' (see --help)");
            break;
        }
        const CommandLineOption& o = *known;
        if (o.value.empty()) {
            if (eq != std::string::npos) fail("--" + o.name + " takes no value, not '" + printable(word.substr(eq + 1)) + "'");
            else r.items.push_back({o.name, ""});
            continue;
        }
        if (eq != std::string::npos) {
            r.items.push_back({o.name, word.substr(eq + 1)});
        } else if (i + 1 >= args.size()) {
            fail("--" + o.name + " needs " + o.needs);
        } else if (looks_like_option(args[i + 1])) {
            fail("--" + o.name + " needs " + o.needs + ", not the option '" + printable(args[i + 1]) + "'");
        } else {
            // Advancing `i` consumes the value, so the loop does not read it again as a separate
            // word.
            r.items.push_back({o.name, args[++i]});
        }
    }
    return r;
}

std::string describe_options(const std::vector<CommandLineOption>& options, std::size_t column) {
    std::string out;
    for (const CommandLineOption& o : options) {
        std::string head = "  " + (o.alias.empty() ? "" : o.alias + ", ") + "--" + o.name;
        if (!o.value.empty()) head += " " + o.value;
        // Keeps at least two spaces before the help: with column 24, a head of 22 characters is
        // padded, one of 23 puts the help on the next line.
        if (head.size() + 2 > column) head += "\n" + std::string(column, ' ');
        else head.resize(column, ' ');
        std::string text = o.help;
        // The search resumes just past the inserted indent.
        for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', nl + column + 1))
            text.insert(nl + 1, std::string(column, ' '));
        out += head + text + "\n";
    }
    return out;
}

std::string printable(const std::string& text, std::size_t limit) {
    std::string out;
    const std::size_t n = std::min(text.size(), limit);
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up don't turn negative where char is signed and
        // pass for control bytes.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            // High nibble first: byte 0x1b becomes "\x1b".
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    // `limit` counts input bytes; escapes can make the output longer.
    if (text.size() > limit) out += "...";
    return out;
}

} // namespace engine
