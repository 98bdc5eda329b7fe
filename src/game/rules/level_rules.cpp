// The one table of difficulty bands.
#include "game/rules/level_rules.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace game::board {

namespace {

struct Band {
    int first;                // first level index
    int slice_min, slice_max; // a draw [min, max) when they differ
    int addon_min, addon_max; // a draw [min, max); equal bounds take min without a draw
    int layout;
    bool draws_addons;        // the first band takes its counts as they stand
};

// From level 100 on the slice count is drawn too, always before the extras.
constexpr std::array<Band, 14> k_bands{{
    {0, 2, 2, 0, 0, 0, false},
    {5, 2, 2, 1, 2, 1, true},
    {10, 2, 2, 3, 4, 2, true},
    {15, 3, 3, 4, 5, 3, true},
    {26, 3, 3, 5, 6, 4, true},
    {37, 3, 3, 7, 7, 5, true},
    {50, 4, 4, 4, 8, 6, true},
    {80, 4, 4, 5, 9, 7, true},
    {100, 2, 4, 0, 10, 8, true},
    {125, 2, 4, 0, 11, 9, true},
    {140, 2, 4, 0, 12, 9, true},
    {160, 2, 4, 0, 13, 9, true},
    {180, 2, 4, 0, 14, 9, true},
    {200, 2, 4, 0, 15, 9, true},
}};

// The pieces of the band's largest draw.
int band_largest(const Band& b) {
    const int slices = b.slice_max > b.slice_min ? b.slice_max - 1 : b.slice_min;
    const int addons = b.addon_max > b.addon_min ? b.addon_max - 1 : b.addon_min;
    return piece_count(slices, addons);
}

} // namespace

int band_count() { return static_cast<int>(k_bands.size()); }

int band_first_level(int band) {
    return band >= 0 && band < band_count() ? k_bands[static_cast<std::size_t>(band)].first : -1;
}

int band_of(int level) {
    if (level < 0) return -1;
    int band = 0;
    while (band + 1 < band_count() && level >= k_bands[static_cast<std::size_t>(band + 1)].first) ++band;
    return band;
}

std::optional<LevelRules> level_rules(int level, Draw& draw) {
    const int band = band_of(level);
    if (band < 0) return std::nullopt;
    const Band& b = k_bands[static_cast<std::size_t>(band)];
    LevelRules r;
    r.slices = b.slice_max > b.slice_min ? draw.range(b.slice_min, b.slice_max) : b.slice_min;
    r.addons = b.draws_addons ? draw.range(b.addon_min, b.addon_max) : b.addon_min;
    r.layout = b.layout;
    r.budget_seconds = budget_seconds(b.layout);
    return r;
}

int largest_pieces(int layout) {
    int most = 0;
    for (const Band& b : k_bands)
        if (b.layout == layout) most = std::max(most, band_largest(b));
    return most > 0 ? most : band_largest(k_bands.back());
}

int budget_seconds(int layout) { return std::max(60, 30 + 3 * (largest_pieces(layout) - 1)); }

} // namespace game::board
