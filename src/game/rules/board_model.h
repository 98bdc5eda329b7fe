// The rules of play on a plain position: stacks by cell, legal moves, apply and undo, the sandwich test.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace game::board {

// The tags a piece and the node holding it carry.
inline constexpr const char* k_slice_tag = "Slice";
inline constexpr const char* k_item_tag = "Item";
// A carried node lies this far above the one below it, turned over by this angle about z.
inline constexpr float k_layer_height = 0.3f;
inline constexpr float k_turn_angle = 180.0f;

enum class Kind : std::uint8_t { Slice, Item };
enum class Dir : std::uint8_t { Up, Right, Down, Left };
inline constexpr std::array<Dir, 4> k_dirs{Dir::Up, Dir::Right, Dir::Down, Dir::Left};

// "Slice" and "Item"; anything else is not a piece.
std::optional<Kind> kind_of_tag(std::string_view tag);
const char* tag_of(Kind kind);
inline bool is_piece_tag(std::string_view tag) { return kind_of_tag(tag).has_value(); }

// "up", "right", "down", "left": the one spelling of directions, read and written.
const char* dir_name(Dir dir);
std::optional<Dir> parse_dir(std::string_view text);

// The direction as a unit step on the screen, x to the right and y up: a swipe up goes to the row above.
inline std::array<int, 2> screen_step(Dir dir) {
    static constexpr std::array<std::array<int, 2>, 4> k_steps{{{0, 1}, {1, 0}, {0, -1}, {-1, 0}}};
    return k_steps[static_cast<std::size_t>(dir)];
}

// Flipping puts the moving stack's top face down on the target's top: two slices there would not hold.
inline bool may_land(Kind moving_top, Kind target_top) {
    return !(moving_top == Kind::Slice && target_top == Kind::Slice);
}
// A stack of `count` pieces is the finished sandwich when it holds all `total` pieces with slices at both ends.
inline bool is_sandwich(int count, int total, Kind bottom, Kind top) {
    return count > 0 && count == total && bottom == Kind::Slice && top == Kind::Slice;
}

struct Cell {
    int col = 0;
    int row = 0;
    // Index into Position::cells for each direction, in Dir order; -1 where there is no link.
    std::array<int, 4> link{-1, -1, -1, -1};
    // Bottom piece first. Empty once the stack has moved away: the cell can never be used again.
    std::vector<Kind> stack;

    int to(Dir dir) const { return link[static_cast<std::size_t>(dir)]; }
};

// A move names the cell whose stack is picked up and the direction it is turned over towards.
struct Move {
    int col = 0;
    int row = 0;
    Dir dir = Dir::Up;
    bool operator==(const Move&) const = default;
};

// What apply did, so that undo can take exactly that back.
struct Applied {
    int from = -1;
    int onto = -1;
    int count = 0;
};

struct Position {
    std::vector<Cell> cells;

    int total_items() const;
    int stack_count() const;                 // cells that still hold a stack
    int find_cell(int col, int row) const;   // -1 if no cell sits there
};

// Source and target hold stacks, the link exists, and no slice lands on a slice.
bool can_move(const Position& position, int cell, Dir dir);
inline bool can_move(const Position& position, const Move& move) {
    return can_move(position, position.find_cell(move.col, move.row), move.dir);
}
// The target becomes target + reversed(source) and the source is emptied; none (nothing changed) if refused.
std::optional<Applied> apply(Position& position, int cell, Dir dir);
std::optional<Applied> apply(Position& position, const Move& move);
// Takes back a move that apply made and that is the last one not yet taken back; false, and nothing changed, when
// the position does not hold that move.
bool undo(Position& position, const Applied& applied);
// The cell's stack is the finished sandwich.
bool is_sandwich(const Position& position, int cell);
// Legal moves from here, cells in order and directions in Dir order.
std::vector<Move> legal_moves(const Position& position);

} // namespace game::board
