// The level generator as a function: grows a connected group of pieces on a layout from a random sequence.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/rules/board_model.h"
#include "game/rules/level_rules.h"
#include "game/rules/solver.h"

namespace game::board {

// A layout as the generator sees it: its cells with their links, every stack empty.
Position layout_cells(const std::vector<std::string>& grid); // '#' a cell, row 0 at the top

struct GeneratorOptions {
    // A draw the solver proves cannot be finished is taken back and drawn again from the same sequence, at
    // most this many times: 0 keeps the first draw (still checked), below 0 skips the check altogether.
    int redraw_limit = 16;
};

struct Generated {
    // The filled cells only, in layout order, with links between them (a link to an empty cell reads as none).
    Position position;
    // For each cell of `position`, its index in the layout.
    std::vector<int> layout_cell;
    // Layout indices of the filled cells in placement order, and the kind each got.
    std::vector<int> placed;
    std::vector<Kind> placed_kind;
    int slices = 0, max_items = 0, total_items = 0;
    int slice_count = 0, item_count = 0, turn_count = 0, items_placed = 0; // the kind choice at the end
    int draws = 0;              // 1 when the first draw could be finished
    std::optional<SolveResult> check; // the solver's verdict on the kept draw, when it was checked
    bool kept_unsolvable = false; // every redraw failed too, and the last draw was kept
    // Set when generation stopped early (layout too small or split, no slices): what was placed is kept.
    std::string failure;
};

// The pieces of a level: `slices` slices and slices - 1 + `addons` ingredients, kinds in the order
// S S I I S S I I ..., each placed next to the one before while it has an empty neighbour, else anywhere
// on the group's border.
Generated generate(int slices, int addons, const Position& layout, Draw& draw, const GeneratorOptions& options = {});

} // namespace game::board
