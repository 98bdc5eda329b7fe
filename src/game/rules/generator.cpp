// Board generation: node choice, kind choice, placement, candidate lists, the check and the redraw.
#include "game/rules/generator.h"

#include <algorithm>


namespace game::board {

Position layout_cells(const std::vector<std::string>& grid) {
    Position out;
    std::vector<std::vector<int>> index(grid.size());
    for (std::size_t r = 0; r < grid.size(); ++r) {
        index[r].assign(grid[r].size(), -1);
        for (std::size_t c = 0; c < grid[r].size(); ++c)
            if (grid[r][c] == '#') {
                index[r][c] = static_cast<int>(out.cells.size());
                Cell cell;
                cell.col = static_cast<int>(c);
                cell.row = static_cast<int>(r);
                out.cells.push_back(cell);
            }
    }
    auto at = [&](int c, int r) {
        if (r < 0 || r >= static_cast<int>(index.size())) return -1;
        const auto& row = index[static_cast<std::size_t>(r)];
        return c >= 0 && c < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(c)] : -1;
    };
    for (Cell& cell : out.cells)
        cell.link = {at(cell.col, cell.row - 1), at(cell.col + 1, cell.row), at(cell.col, cell.row + 1),
                     at(cell.col - 1, cell.row)};
    return out;
}

namespace {

// One draw of the placement, on the layout's cells. The state is the loop's, step for step.
class Placement {
public:
    Placement(int slices, int max_items, const Position& layout, Draw& draw)
        : slices_(slices), max_items_(max_items), layout_(layout), draw_(draw), filled_(layout.cells.size(), 0) {}

    // False with `failure` set when the layout runs out of empty neighbours before every piece is down.
    bool run(int total, std::string& failure) {
        while (true) {
            if (!choose_cell(failure)) return false;
            choose_kind();
            place();
            update_candidates();
            if (static_cast<int>(placed.size()) >= total) return true;
        }
    }

    std::vector<int> placed;
    std::vector<Kind> kinds;
    int slice_count = 0, item_count = 0, turn_count = 0, items_placed = 0;

private:
    bool choose_cell(std::string& failure) {
        const int cells = static_cast<int>(layout_.cells.size());
        if (!have_kind_) {
            if (cells == 0) return failure = "the layout has no nodes", false;
            at_ = draw_.range(0, cells);
        } else if (!tail_.empty()) {
            at_ = tail_[static_cast<std::size_t>(draw_.range(0, static_cast<int>(tail_.size())))];
        } else if (!all_.empty()) {
            at_ = all_[static_cast<std::size_t>(draw_.range(0, static_cast<int>(all_.size())))];
        } else {
            // The cell chosen last would get a second piece: the layout is too small or split.
            failure = "layout too small or not connected for " + std::to_string(slices_ + max_items_) +
                      " pieces (placed " + std::to_string(placed.size()) + ")";
            return false;
        }
        return true;
    }

    void take_slice() {
        kind_ = Kind::Slice;
        have_kind_ = true;
        ++slice_count;
    }
    void take_ingredient() {
        kind_ = Kind::Item;
        have_kind_ = true;
        ++item_count;
    }

    // Pairs of slices and pairs of ingredients by turns; a row that takes nothing copies the piece placed last.
    void choose_kind() {
        if (slice_count <= 0) {
            if (slice_count < slices_) take_slice();
            return;
        }
        const bool even = turn_count % 2 == 0;
        if (items_placed == 0) {
            if (even) {
                if (slice_count < slices_) take_slice();
                else take_ingredient();
            } else if (item_count < max_items_) {
                take_ingredient();
            }
            items_placed = 1;
        } else {
            if (even) {
                if (item_count < max_items_) take_ingredient();
            } else if (slice_count < slices_) {
                take_slice();
            } else {
                take_ingredient();
            }
            ++turn_count;
            items_placed = 0;
        }
    }

    void place() {
        filled_[static_cast<std::size_t>(at_)] = 1;
        placed.push_back(at_);
        kinds.push_back(kind_);
    }

    void update_candidates() {
        tail_.clear();
        all_.erase(std::remove_if(all_.begin(), all_.end(), [&](int c) { return filled_[static_cast<std::size_t>(c)] != 0; }),
                   all_.end());
        const Cell& cell = layout_.cells[static_cast<std::size_t>(at_)];
        for (Dir dir : {Dir::Down, Dir::Left, Dir::Right, Dir::Up}) {
            const int next = cell.to(dir);
            if (next < 0 || filled_[static_cast<std::size_t>(next)]) continue;
            // Moved to the end of both lists: neither ever holds a cell twice, the newest found is last.
            for (auto* list : {&tail_, &all_}) {
                list->erase(std::remove(list->begin(), list->end(), next), list->end());
                list->push_back(next);
            }
        }
    }

    int slices_, max_items_;
    const Position& layout_;
    Draw& draw_;
    std::vector<char> filled_;
    std::vector<int> tail_, all_;
    int at_ = 0;
    bool have_kind_ = false;
    Kind kind_ = Kind::Slice;
};

// The filled cells, in layout order, linked among themselves.
void keep_filled(const Position& layout, const std::vector<int>& placed, const std::vector<Kind>& kinds, Generated& out) {
    std::vector<int> kind_at(layout.cells.size(), -1), new_index(layout.cells.size(), -1);
    for (std::size_t i = 0; i < placed.size(); ++i) kind_at[static_cast<std::size_t>(placed[i])] = static_cast<int>(kinds[i]);
    out.position.cells.clear();
    out.layout_cell.clear();
    for (std::size_t i = 0; i < layout.cells.size(); ++i) {
        if (kind_at[i] < 0) continue;
        new_index[i] = static_cast<int>(out.position.cells.size());
        Cell cell = layout.cells[i];
        cell.stack = {static_cast<Kind>(kind_at[i])};
        out.position.cells.push_back(cell);
        out.layout_cell.push_back(static_cast<int>(i));
    }
    for (Cell& cell : out.position.cells)
        for (int& link : cell.link)
            link = link >= 0 && link < static_cast<int>(new_index.size()) ? new_index[static_cast<std::size_t>(link)] : -1;
}

} // namespace

Generated generate(int slices, int addons, const Position& layout, Draw& draw, const GeneratorOptions& options) {
    Generated out;
    out.slices = slices;
    out.total_items = piece_count(slices, addons);
    out.max_items = out.total_items - slices;
    if (slices < 1) {
        // Without a slice the first placement would have nothing to place.
        out.failure = "\"Max_Slice\" is " + std::to_string(slices) + ", below 1: nothing placed";
        out.total_items = 0;
        return out;
    }
    // Far above any real board's search (the largest take a few thousand positions); past it, keep the board
    // rather than stall the level's start.
    constexpr std::uint64_t k_state_budget = 2'000'000;
    while (true) {
        Placement p(slices, out.max_items, layout, draw);
        std::string failure;
        const bool complete = p.run(out.total_items, failure);
        ++out.draws;
        out.placed = p.placed;
        out.placed_kind = p.kinds;
        out.slice_count = p.slice_count;
        out.item_count = p.item_count;
        out.turn_count = p.turn_count;
        out.items_placed = p.items_placed;
        keep_filled(layout, p.placed, p.kinds, out);
        if (!complete) {
            out.failure = failure;
            out.total_items = static_cast<int>(p.placed.size());
            return out;
        }
        if (options.redraw_limit < 0) return out;
        out.check = solve(out.position, k_state_budget);
        if (out.check->solved || !out.check->stats.exhaustive) return out;
        if (out.draws > options.redraw_limit) {
            out.kept_unsolvable = true;
            return out;
        }
    }
}

} // namespace game::board
