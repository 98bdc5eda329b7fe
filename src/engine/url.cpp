// URL encoding, the check of what may be opened, and the checked URL opener.
#include "engine/url.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings.h"

namespace engine {
namespace {

bool is_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Changes ASCII capitals alone, by arithmetic rather than by locale, so a scheme compares the same
// on every machine.
std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

// What percent_encode() makes of an id: unreserved bytes and %XX, at least one byte.
bool is_percent_encoded(std::string_view s) {
    // An empty id is refused, so a store link has to name something after "id=".
    if (s.empty()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '%') {
            // Both hex digits must lie inside the string: "%41" passes with i = 0 and size 3,
            // while "%4" stops here before s[i + 2] could be read past the end.
            if (i + 2 >= s.size()) return false;
            if (!is_hex(s[i + 1]) || !is_hex(s[i + 2])) return false;
            i += 2;
        } else if (!is_alnum(c) && c != '-' && c != '.' && c != '_' && c != '~') {
            return false;
        }
    }
    return true;
}

} // namespace

// A '%' in the input is encoded like any other reserved byte, so the value must be raw: "a b"
// gives "a%20b", and passing that in again gives "a%2520b".
std::string percent_encode(std::string_view value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Unsigned, so that bytes from 0x80 up give a table index of 0 to 15 from the shift; 0xE9
    // becomes "%E9".
    for (unsigned char c : value) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool is_host_name(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    std::size_t label = 0;
    // Runs one step past the end, so the last label is closed by the same test as those before a
    // dot.
    for (std::size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            // The zero test comes first and keeps host[i - 1] in range at i = 0. It also refuses
            // "a..b" and a trailing dot, whose last label is empty.
            if (label == 0 || label > 63 || host[i - 1] == '-') return false;
            label = 0;
            continue;
        }
        const char c = host[i];
        // A hyphen is refused as the first byte of a label here; as the last byte it is caught
        // when the label closes.
        if (c == '-' ? label == 0 : !is_alnum(c)) return false;
        ++label;
    }
    return true;
}

bool url_allowed(std::string_view url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f) return false;
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string scheme = lower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    // The rest must be the exact details prefix and an encoded id. A further "&" parameter fails,
    // since '&' is not an unreserved byte.
    if (scheme == "market") {
        constexpr std::string_view details = "//details?id=";
        return rest.starts_with(details) && is_percent_encoded(rest.substr(details.size()));
    }
    if (scheme != "http" && scheme != "https") return false;
    if (!rest.starts_with("//")) return false;
    rest.remove_prefix(2);
    const auto host_end = rest.find_first_of(":/?#");
    if (!is_host_name(rest.substr(0, host_end))) return false; // also refuses user@host
    if (host_end == std::string_view::npos || rest[host_end] != ':') return true;
    // A port: one to five digits, then the path, query or nothing.
    std::string_view port = rest.substr(host_end + 1);
    port = port.substr(0, port.find_first_of("/?#"));
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
        if (!is_digit(c)) return false;
    return true;
}

bool open_url(std::string_view url) {
    if (!url_allowed(url)) {
        // The URL comes from outside: the log escapes whatever it holds that could forge a line.
        Log::warning("refused to open a URL that is not a web or store link: " + std::string(url.substr(0, 200)));
        return false;
    }
    Engine::current().platform().open_url(url);
    return true;
}

std::string app_id() { return Settings::global().get("app_id", "io.snackstack.game"); }

} // namespace engine
