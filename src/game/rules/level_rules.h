// The level rules: what a level index asks of its board (slices, ingredients, layout, the clock's budget).
#pragma once

#include <optional>

namespace game::board {

// The random sequence a level's draws come from: uniform integers in [min, max), equal bounds giving min
// without a draw. The game passes its shared draw, seeded from the board code; the lab passes its own.
class Draw {
public:
    virtual ~Draw() = default;
    virtual int range(int min, int max) = 0;
};

inline constexpr int k_layout_count = 10;

struct LevelRules {
    int slices = 0;          // bread slices ("Max_Slice")
    int addons = 0;          // ingredients beyond the slices - 1 a sandwich needs ("AddOns")
    int gap = 0;             // "Max_Gap": nothing stores it and the generator does not use it
    int layout = 0;          // index of the board layout
    int budget_seconds = 0;  // the timed mode's clock for the layout
};

// The pieces of a board: `slices` slices and the slices - 1 ingredients a sandwich needs, plus `addons` more.
inline constexpr int piece_count(int slices, int addons) { return 2 * slices - 1 + addons; }

// The difficulty band of `level`: where a band draws, slices first, then the extras. None for a level below
// 0, which keeps whatever counts the caller already had.
std::optional<LevelRules> level_rules(int level, Draw& draw);

// The largest piece count any band puts on `layout` (19 past the table's end).
int largest_pieces(int layout);
// The timed mode's clock for a layout: 30 s plus 3 s a move of its largest board, at least 60 s.
int budget_seconds(int layout);

// Index of the band `level` falls in (0 for the first), and the first level of band `band`; -1 past the last.
int band_of(int level);
int band_first_level(int band);
int band_count();

} // namespace game::board
