// The exhaustive solver: a bit-packed depth-first search over move orders, memoising failed positions.
#include "game/rules/solver.h"

#include <algorithm>
#include <bit>
#include <string>
#include <unordered_set>
#include <utility>

namespace game::board {

namespace {

// A stack as the rules see it: only its two ends ever matter (legality reads tops, the finish reads both
// ends), so each cell packs into three bits.
constexpr std::uint8_t k_top_slice = 1;
constexpr std::uint8_t k_bottom_slice = 2;
constexpr std::uint8_t k_occupied = 4;
constexpr std::uint8_t k_both_slices = k_top_slice | k_bottom_slice;
constexpr int k_bits_per_cell = 3;
constexpr int k_narrow_key_cells = 64 / k_bits_per_cell;  // 21

// Only the cells that hold a stack at the start take part: an emptied cell is gone for good.
struct Layout {
    std::vector<int> board_index;                // search cell -> Position cell
    std::vector<std::array<int, 4>> link;        // search-cell links, -1 where none or to an empty cell
    std::vector<std::vector<int>> touching;      // cells linked in either direction (for connectivity)
    std::vector<std::uint64_t> touching_mask;    // the same as bits, filled only up to 64 cells
    // (mover, final cell) pairs that could make the last move. A cell's bottom piece never changes, and the
    // finished stack needs a slice bottom (the final cell's own) and a slice top (the last mover's bottom,
    // flipped over), so both cells must have slice bottoms and the mover must link to the final cell.
    std::vector<std::pair<int, int>> closing_pairs;
    std::vector<std::uint8_t> start;
};

Layout make_layout(const Position& board) {
    Layout layout;
    const int count = static_cast<int>(board.cells.size());
    std::vector<int> compact(board.cells.size(), -1);
    for (int i = 0; i < count; ++i) {
        const Cell& cell = board.cells[static_cast<std::size_t>(i)];
        if (cell.stack.empty()) continue;
        compact[static_cast<std::size_t>(i)] = static_cast<int>(layout.board_index.size());
        layout.board_index.push_back(i);
        std::uint8_t code = k_occupied;
        if (cell.stack.back() == Kind::Slice) code |= k_top_slice;
        if (cell.stack.front() == Kind::Slice) code |= k_bottom_slice;
        layout.start.push_back(code);
    }
    const std::size_t cells = layout.board_index.size();
    layout.link.assign(cells, {-1, -1, -1, -1});
    layout.touching.assign(cells, {});
    for (std::size_t c = 0; c < cells; ++c) {
        const Cell& cell = board.cells[static_cast<std::size_t>(layout.board_index[c])];
        for (std::size_t d = 0; d < 4; ++d) {
            const int to = cell.link[d];
            if (to < 0 || to >= count) continue;
            const int target = compact[static_cast<std::size_t>(to)];
            if (target < 0 || target == static_cast<int>(c)) continue;
            layout.link[c][d] = target;
            layout.touching[c].push_back(target);
            layout.touching[static_cast<std::size_t>(target)].push_back(static_cast<int>(c));
        }
    }
    for (std::vector<int>& near : layout.touching) {
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
    }
    if (cells <= 64) {
        layout.touching_mask.assign(cells, 0);
        for (std::size_t c = 0; c < cells; ++c)
            for (int other : layout.touching[c]) layout.touching_mask[c] |= std::uint64_t{1} << other;
    }
    for (std::size_t c = 0; c < cells; ++c) {
        if (!(layout.start[c] & k_bottom_slice)) continue;
        for (int to : layout.link[c]) {
            if (to < 0 || !(layout.start[static_cast<std::size_t>(to)] & k_bottom_slice)) continue;
            const std::pair<int, int> pair{static_cast<int>(c), to};
            if (std::find(layout.closing_pairs.begin(), layout.closing_pairs.end(), pair) ==
                layout.closing_pairs.end())
                layout.closing_pairs.push_back(pair);
        }
    }
    return layout;
}

// Open-addressing set of failed positions for boards that fit one 64-bit key. Zero is never a key: some cell
// is always occupied.
class NarrowMemo {
public:
    using Key = std::uint64_t;

    NarrowMemo() : slots_(1u << 10, 0) {}

    static Key make_key(const std::vector<std::uint8_t>& codes) {
        Key key = 0;
        for (std::size_t i = 0; i < codes.size(); ++i) key |= Key{codes[i]} << (k_bits_per_cell * i);
        return key;
    }
    static void update(Key& key, std::size_t cell, std::uint8_t before, std::uint8_t after) {
        key ^= Key{static_cast<std::uint8_t>(before ^ after)} << (k_bits_per_cell * cell);
    }
    static void refresh(Key&, const std::vector<std::uint8_t>&) {}

    bool contains(Key key) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = mix(key) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == key) return true;
            if (slots_[i] == 0) return false;
        }
    }
    void insert(Key key) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        place(key);
    }

private:
    static std::size_t mix(Key key) {
        key ^= key >> 31;
        key *= 0x7fb5d329728ea185ull;
        key ^= key >> 27;
        key *= 0x81dadef4bc2dd44dull;
        key ^= key >> 33;
        return static_cast<std::size_t>(key);
    }
    void place(Key key) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = mix(key) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == key) return;
            if (slots_[i] == 0) {
                slots_[i] = key;
                ++used_;
                return;
            }
        }
    }
    void grow() {
        std::vector<Key> old(slots_.size() * 2, 0);
        old.swap(slots_);
        used_ = 0;
        for (Key key : old)
            if (key != 0) place(key);
    }

    std::vector<Key> slots_;
    std::size_t used_ = 0;
};

// Exact key for any number of cells: the cell codes themselves. Slower, only needed past 21 occupied cells.
class WideMemo {
public:
    using Key = std::string;

    static Key make_key(const std::vector<std::uint8_t>& codes) { return Key(codes.begin(), codes.end()); }
    static void update(Key&, std::size_t, std::uint8_t, std::uint8_t) {}
    static void refresh(Key& key, const std::vector<std::uint8_t>& codes) { key.assign(codes.begin(), codes.end()); }

    bool contains(const Key& key) const { return failed_.count(key) != 0; }
    void insert(const Key& key) { failed_.insert(key); }

private:
    std::unordered_set<std::string> failed_;
};

// Which stacks touch which, as bits: enough for any board that fits the narrow key.
class MaskLinks {
public:
    explicit MaskLinks(const Layout& layout) : touching_(layout.touching_mask) {
        for (std::size_t c = 0; c < layout.start.size(); ++c) occupied_ |= std::uint64_t{1} << c;
    }
    void emptied(std::size_t cell) { occupied_ &= ~(std::uint64_t{1} << cell); }
    void refilled(std::size_t cell) { occupied_ |= std::uint64_t{1} << cell; }
    bool is_leaf(std::size_t cell) const {
        const std::uint64_t near = touching_[cell] & occupied_;
        return (near & (near - 1)) == 0;
    }
    bool connected() const {
        std::uint64_t reached = occupied_ & (~occupied_ + 1);
        std::uint64_t frontier = reached;
        while (frontier != 0) {
            std::uint64_t next = 0;
            for (std::uint64_t left = frontier; left != 0; left &= left - 1)
                next |= touching_[static_cast<std::size_t>(std::countr_zero(left))];
            frontier = next & occupied_ & ~reached;
            reached |= frontier;
        }
        return reached == occupied_;
    }

private:
    const std::vector<std::uint64_t>& touching_;
    std::uint64_t occupied_ = 0;
};

// The same answers from neighbour lists, for boards of any size.
class ListLinks {
public:
    explicit ListLinks(const Layout& layout)
        : touching_(layout.touching), occupied_(layout.start.size(), true), seen_(layout.start.size(), 0) {
        queue_.reserve(layout.start.size());
        count_ = static_cast<int>(layout.start.size());
    }
    void emptied(std::size_t cell) {
        occupied_[cell] = false;
        --count_;
    }
    void refilled(std::size_t cell) {
        occupied_[cell] = true;
        ++count_;
    }
    bool is_leaf(std::size_t cell) const {
        int near = 0;
        for (int other : touching_[cell])
            if (occupied_[static_cast<std::size_t>(other)] && ++near >= 2) return false;
        return true;
    }
    bool connected() {
        ++stamp_;
        queue_.clear();
        for (std::size_t c = 0; c < occupied_.size(); ++c) {
            if (occupied_[c]) {
                queue_.push_back(static_cast<int>(c));
                seen_[c] = stamp_;
                break;
            }
        }
        for (std::size_t head = 0; head < queue_.size(); ++head) {
            for (int other : touching_[static_cast<std::size_t>(queue_[head])]) {
                const auto o = static_cast<std::size_t>(other);
                if (!occupied_[o] || seen_[o] == stamp_) continue;
                seen_[o] = stamp_;
                queue_.push_back(other);
            }
        }
        return static_cast<int>(queue_.size()) == count_;
    }

private:
    const std::vector<std::vector<int>>& touching_;
    std::vector<bool> occupied_;
    std::vector<std::uint32_t> seen_;
    std::uint32_t stamp_ = 0;
    std::vector<int> queue_;
    int count_ = 0;
};

template <class Memo, class Links>
class Search {
public:
    Search(const Layout& layout, std::uint64_t max_states)
        : layout_(layout), codes_(layout.start), max_states_(max_states), links_(layout) {
        occupied_ = static_cast<int>(codes_.size());
        key_ = Memo::make_key(codes_);
    }

    // The board is down to a single stack only through the last move, so a start with one stack has no moves.
    bool run() {
        if (occupied_ <= 1) return occupied_ == 1 && (codes_[0] & k_both_slices) == k_both_slices;
        if (!closing_pair_left() || !links_.connected()) return false;
        Memo::refresh(key_, codes_);
        return descend();
    }

    const std::vector<std::pair<int, Dir>>& path() const { return path_; }
    SolveStats stats() const { return stats_; }

private:
    // The position in codes_, with key_ refreshed, is not a known failure: the memo is asked before a
    // position is entered.
    bool descend() {
        if (max_states_ != 0 && stats_.states_visited >= max_states_) {
            stats_.exhaustive = false;
            return false;
        }
        ++stats_.states_visited;
        const typename Memo::Key here = key_;

        const std::size_t cells = codes_.size();
        for (std::size_t from = 0; from < cells; ++from) {
            const std::uint8_t moving = codes_[from];
            if (moving == 0) continue;
            // Whether the board can still be finished once `from` has emptied: the same for every direction
            // it moves in (the target stays), so it is worked out at most once, and only when some move from
            // here reaches a position the memo does not know.
            enum class Leaves { Unknown, Finishable, Stuck } leaves = Leaves::Unknown;
            for (std::size_t d = 0; d < 4 && leaves != Leaves::Stuck; ++d) {
                const int link = layout_.link[from][d];
                if (link < 0) continue;
                const auto onto = static_cast<std::size_t>(link);
                const std::uint8_t target = codes_[onto];
                if (target == 0 || (moving & target & k_top_slice)) continue;

                // The moving stack lands upside down: its bottom becomes the target's new top.
                const auto merged = static_cast<std::uint8_t>(k_occupied | (target & k_bottom_slice) |
                                                              ((moving & k_bottom_slice) ? k_top_slice : 0));
                play(from, onto, moving, merged);
                path_.emplace_back(static_cast<int>(from), static_cast<Dir>(d));

                bool found = false;
                if (occupied_ == 1) {
                    found = (merged & k_both_slices) == k_both_slices;
                } else {
                    // Most children are positions another move order has already proven to fail: the memo
                    // costs less than the connectivity walk, so it is asked first.
                    Memo::refresh(key_, codes_);
                    if (!memo_.contains(key_)) {
                        if (leaves == Leaves::Unknown)
                            leaves = ((moving & k_bottom_slice) && !closing_pair_left()) ||
                                             (!links_.is_leaf(from) && !links_.connected())
                                         ? Leaves::Stuck
                                         : Leaves::Finishable;
                        if (leaves == Leaves::Finishable) found = descend();
                    }
                }
                if (found) return true;

                path_.pop_back();
                take_back(from, onto, moving, target);
                if (!stats_.exhaustive) return false;
            }
        }
        memo_.insert(here);
        return false;
    }

    void play(std::size_t from, std::size_t onto, std::uint8_t moving, std::uint8_t merged) {
        Memo::update(key_, onto, codes_[onto], merged);
        Memo::update(key_, from, moving, 0);
        codes_[onto] = merged;
        codes_[from] = 0;
        links_.emptied(from);
        --occupied_;
    }

    void take_back(std::size_t from, std::size_t onto, std::uint8_t moving, std::uint8_t target) {
        Memo::update(key_, onto, codes_[onto], target);
        Memo::update(key_, from, 0, moving);
        codes_[onto] = target;
        codes_[from] = moving;
        links_.refilled(from);
        ++occupied_;
    }

    // Cells only ever empty, so once no slice-bottomed pair that could make the last move is left, none will be.
    bool closing_pair_left() const {
        for (const auto& [mover, final_cell] : layout_.closing_pairs)
            if (codes_[static_cast<std::size_t>(mover)] != 0 && codes_[static_cast<std::size_t>(final_cell)] != 0)
                return true;
        return false;
    }

    const Layout& layout_;
    std::vector<std::uint8_t> codes_;
    std::uint64_t max_states_;
    typename Memo::Key key_{};
    Memo memo_;
    Links links_;
    int occupied_ = 0;
    std::vector<std::pair<int, Dir>> path_;
    SolveStats stats_;
};

template <class Memo, class Links>
SolveResult run_search(const Position& board, std::uint64_t max_states) {
    const Layout layout = make_layout(board);
    Search<Memo, Links> search(layout, max_states);
    SolveResult result;
    result.solved = search.run();
    result.stats = search.stats();
    if (result.solved) {
        for (const auto& [cell, dir] : search.path()) {
            const Cell& at =
                board.cells[static_cast<std::size_t>(layout.board_index[static_cast<std::size_t>(cell)])];
            result.moves.push_back(Move{at.col, at.row, dir});
        }
    }
    return result;
}

}  // namespace

SolveResult solve(const Position& board, std::uint64_t max_states) {
    int occupied = 0;
    for (const Cell& cell : board.cells) occupied += cell.stack.empty() ? 0 : 1;
    if (occupied <= k_narrow_key_cells) return run_search<NarrowMemo, MaskLinks>(board, max_states);
    if (occupied <= 64) return run_search<WideMemo, MaskLinks>(board, max_states);
    return run_search<WideMemo, ListLinks>(board, max_states);
}

std::optional<Move> next_move(const Position& position) {
    const SolveResult result = solve(position);
    if (!result.solved || result.moves.empty()) return std::nullopt;
    return result.moves.front();
}

std::optional<int> fewest_moves(const Position& position) {
    const SolveResult result = solve(position);
    if (!result.solved) return std::nullopt;
    return static_cast<int>(result.moves.size());
}

namespace detail {
SolveResult solve_wide_key(const Position& board, std::uint64_t max_states) {
    return run_search<WideMemo, ListLinks>(board, max_states);
}
}  // namespace detail

}  // namespace game::board
