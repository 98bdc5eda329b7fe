// The rules of play on a plain position.
#include "game/rules/board_model.h"

namespace game::board {

// Plays moves on a Position by cell index: a move's column and row are looked up, can_move checks
// it, and apply makes it and returns the record that undo needs. Stacks run bottom to top, so
// back() is the top piece. Moves empty cells but never erase them, so the indices in links and in
// Applied stay valid. Records must be undone newest first.
std::optional<Kind> kind_of_tag(std::string_view tag) {
    if (tag == k_slice_tag) return Kind::Slice;
    if (tag == k_item_tag) return Kind::Item;
    return std::nullopt;
}

const char* tag_of(Kind kind) { return kind == Kind::Slice ? k_slice_tag : k_item_tag; }

const char* dir_name(Dir dir) {
    switch (dir) {
    case Dir::Up: return "up";
    case Dir::Right: return "right";
    case Dir::Down: return "down";
    case Dir::Left: return "left";
    }
    return "?";
}

std::optional<Dir> parse_dir(std::string_view text) {
    for (Dir dir : k_dirs)
        if (text == dir_name(dir)) return dir;
    return std::nullopt;
}

int Position::total_items() const {
    int total = 0;
    for (const Cell& cell : cells) total += static_cast<int>(cell.stack.size());
    return total;
}

int Position::stack_count() const {
    int count = 0;
    for (const Cell& cell : cells) count += cell.stack.empty() ? 0 : 1;
    return count;
}

int Position::find_cell(int col, int row) const {
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].col == col && cells[i].row == row) return static_cast<int>(i);
    return -1;
}

bool can_move(const Position& position, int cell, Dir dir) {
    const int count = static_cast<int>(position.cells.size());
    if (cell < 0 || cell >= count) return false;
    const Cell& from = position.cells[static_cast<std::size_t>(cell)];
    const int target = from.to(dir);
    // A cell linked to itself is refused, because apply would otherwise insert a stack into itself
    // and then clear it, losing the pieces.
    if (target < 0 || target >= count || target == cell) return false;
    const Cell& onto = position.cells[static_cast<std::size_t>(target)];
    if (from.stack.empty() || onto.stack.empty()) return false;
    return may_land(from.stack.back(), onto.stack.back());
}

std::optional<Applied> apply(Position& position, int cell, Dir dir) {
    if (!can_move(position, cell, dir)) return std::nullopt;
    Cell& from = position.cells[static_cast<std::size_t>(cell)];
    const int target = from.to(dir);
    Cell& onto = position.cells[static_cast<std::size_t>(target)];
    // The count is taken before the source is cleared; undo has no other way to tell where the
    // carried pieces begin.
    const Applied applied{cell, target, static_cast<int>(from.stack.size())};
    // Reverse iterators turn the stack over: Slice, Item moved onto a lone Item gives Item, Item,
    // Slice, so the carried bottom piece ends on top.
    onto.stack.insert(onto.stack.end(), from.stack.rbegin(), from.stack.rend());
    from.stack.clear();
    return applied;
}

std::optional<Applied> apply(Position& position, const Move& move) {
    return apply(position, position.find_cell(move.col, move.row), move.dir);
}

bool undo(Position& position, const Applied& applied) {
    const int count = static_cast<int>(position.cells.size());
    if (applied.from < 0 || applied.from >= count || applied.onto < 0 || applied.onto >= count) return false;
    Cell& from = position.cells[static_cast<std::size_t>(applied.from)];
    Cell& onto = position.cells[static_cast<std::size_t>(applied.onto)];
    // A move leaves its source empty and lands on at least one piece, so the target must hold more
    // than `count`. With a count of 2, a target of three pieces passes and one of two is refused.
    // All checks come before the first change.
    if (!from.stack.empty() || applied.count <= 0 || static_cast<int>(onto.stack.size()) <= applied.count) return false;
    // The top `count` pieces of the target, taken off top first, are the source again bottom first.
    from.stack.assign(onto.stack.rbegin(), onto.stack.rbegin() + applied.count);
    onto.stack.resize(onto.stack.size() - static_cast<std::size_t>(applied.count));
    return true;
}

bool is_sandwich(const Position& position, int cell) {
    if (cell < 0 || cell >= static_cast<int>(position.cells.size())) return false;
    const std::vector<Kind>& stack = position.cells[static_cast<std::size_t>(cell)].stack;
    // The empty test must come first, since front() and back() need at least one piece.
    return !stack.empty() && is_sandwich(static_cast<int>(stack.size()), position.total_items(), stack.front(), stack.back());
}

std::vector<Move> legal_moves(const Position& position) {
    std::vector<Move> out;
    for (std::size_t i = 0; i < position.cells.size(); ++i)
        for (Dir dir : k_dirs)
            if (can_move(position, static_cast<int>(i), dir)) out.push_back({position.cells[i].col, position.cells[i].row, dir});
    return out;
}

} // namespace game::board
