// Reads a board link from the page address.
#include "platform/web/board_link.h"

#include <charconv>
#include <string>

namespace platform {

namespace {

// Turns the page address's hash and search parts into a board (level index and optional seed) and
// a list of settings. parse_page_options drives it: it asks parse_board_link for the board, then
// walks the search part again for "set=" pairs and sorts them by link_may_set. Numbers must fill
// their whole text, and a bad one yields none rather than a partial value.
template <class T>
std::optional<T> whole(std::string_view s) {
    T v{};
    if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Refuses trailing text ("12x") and values too large for T.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// The value of `name` among "a=1&b=2" pairs (after the leading '#' or '?'), or none.
std::optional<std::string_view> param(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
        // Needed before the step below: npos + 1 wraps to 0, which would remove nothing and loop
        // forever.
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::string_view strip(std::string_view s, char lead) {
    if (!s.empty() && s.front() == lead) s.remove_prefix(1);
    return s;
}

// Only the upper bound is tested: both callers pass a level of 0 or more, as whole() takes no
// sign. A seed that is present but unreadable refuses the whole link.
std::optional<BoardLink> checked(std::optional<int> level, std::optional<std::string_view> seed_text, int max_level) {
    if (!level || *level > max_level) return std::nullopt;
    BoardLink link{*level, std::nullopt};
    if (seed_text) {
        link.seed = whole<std::uint64_t>(*seed_text);
        if (!link.seed) return std::nullopt;
    }
    return link;
}

} // namespace

std::optional<BoardLink> parse_board_link(std::string_view hash, std::string_view search, int max_level) {
    // A board in the hash decides alone: when it is malformed, ?level= is not tried. "#board=3-77"
    // gives level 2 with seed 77, "#board=3" level 2 without a seed.
    if (auto board = param(strip(hash, '#'), "board")) {
        // A board code carries the level as the screens show it, one more than the index ?level= takes.
        const auto dash = board->find('-');
        std::optional<int> shown = whole<int>(board->substr(0, dash));
        if (!shown || *shown < 1) return std::nullopt;
        return checked(*shown - 1,
                       dash == std::string_view::npos ? std::nullopt : std::optional(board->substr(dash + 1)), max_level);
    }
    const std::string_view query = strip(search, '?');
    if (auto level = param(query, "level")) return checked(whole<int>(*level), param(query, "seed"), max_level);
    return std::nullopt;
}

bool link_may_set(std::string_view name) { return name == "ads_fill" || name == "reachable" || name == "draw_scale"; }

PageOptions parse_page_options(std::string_view hash, std::string_view search, int max_level) {
    PageOptions o;
    o.board = parse_board_link(hash, search, max_level);
    std::string_view query = strip(search, '?');
    // A board's seed stands even when it is none, so ?seed= beside "#board=3" is ignored.
    if (o.board) o.seed = o.board->seed;
    else if (auto seed = param(query, "seed")) o.seed = whole<std::uint64_t>(*seed);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // Pairs are split before decoding, so an escaped "&" stays inside its value.
        if (pair.substr(0, 4) == "set=") {
            std::string decoded;
            const std::string_view v = pair.substr(4);
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (v[i] == '%' && i + 2 < v.size()) {
                    unsigned byte = 0;
                    auto [p, ec] = std::from_chars(v.data() + i + 1, v.data() + i + 3, byte, 16);
                    // Both digits must be read: "%3D" becomes "=", while "%3x" stays as written.
                    if (ec == std::errc() && p == v.data() + i + 3) {
                        decoded += static_cast<char>(byte);
                        i += 2;
                        continue;
                    }
                }
                decoded += v[i] == '+' ? ' ' : v[i];
            }
            // Text without "=" or with an empty name is dropped silently. An allowed setting is
            // kept whole, as "draw_scale=2"; of a refused one only the name is kept.
            if (const auto eq = decoded.find('='); eq != std::string::npos && eq > 0) {
                if (link_may_set(std::string_view(decoded).substr(0, eq))) o.settings.push_back(std::move(decoded));
                else o.refused.push_back(decoded.substr(0, eq));
            }
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return o;
}

} // namespace platform
