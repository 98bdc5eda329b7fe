// The page address as the browser build's command line: #board=13-3 (a board code, the level as the screens show
// it) or ?level=12&seed=3 open that board (as --level 12 --seed 3) for this visit, ?seed=3 alone seeds the run,
// ?set=NAME=VALUE changes a setting (as --set) if a link may change it. A link is anyone's: it changes nothing
// stored, and no setting that could send the player or the game's requests elsewhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct BoardLink {
    int level = 0;                     // 0-based, as --level
    std::optional<std::uint64_t> seed; // as --seed
};

// `hash` and `search` as the page's location gives them ("#board=13-3", "?level=12&seed=3"), either may be
// empty; the hash wins. None when neither names a level, or a number is malformed or out of range
// (the code's level 1 to max_level + 1, ?level= 0 to max_level, seed 0 to 2^64-1). `max_level` is the game's.
std::optional<BoardLink> parse_board_link(std::string_view hash, std::string_view search, int max_level);

struct PageOptions {
    std::optional<BoardLink> board;
    std::optional<std::uint64_t> seed;  // the run's seed: the board's, or ?seed= on its own
    std::vector<std::string> settings;  // "NAME=VALUE", percent-decoded, in the order given
    std::vector<std::string> refused;   // the NAMEs of ?set= that a link may not change, in the order given
};

// True for the settings a link may change: how the local ad network fills, whether the internet is taken as
// reachable and the drawing buffer's scale. Addresses, hosts and identifiers (the feed, the privacy page, the store host, the app's and the ad
// units' identifiers) are the build's and the player's, not a link's.
bool link_may_set(std::string_view name);
PageOptions parse_page_options(std::string_view hash, std::string_view search, int max_level);

} // namespace platform
