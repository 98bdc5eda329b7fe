// The play session: moves, undo, restart, the hint, the clock and the replay of stored moves, on the rules model.
#include "game/rules/play_session.h"

#include <algorithm>
#include <map>
#include <utility>

#include "game/rules/solver.h"

namespace game::board {

// Wipes the session to a fresh one, then stores what lay needs. The keeper is not told here; it
// first hears of the board from lay, once there is a position.
void PlaySession::deal(const BoardCode& code, std::optional<float> clock, TakenUp taken_up) {
    // The reset below would put version_ back to 0, and a view comparing versions could then take
    // the new board for the one it already shows.
    const std::uint64_t version = version_;
    *this = PlaySession(); // the keeper stays: it is this object's
    dealt_ = true;
    code_ = code;
    if (clock) clock_ = std::max(0.0f, *clock);
    time_left_ = clock_.value_or(0.0f);
    // What the clock will show once laid, unless the taken-up moves do not replay.
    if (timed() && taken_up.time_left && *taken_up.time_left > 0.0f) time_left_ = std::min(*taken_up.time_left, *clock_);
    // Held back until lay, because the moves can only be checked against a start position.
    taken_up_ = std::move(taken_up);
    version_ = version + 1;
}

bool PlaySession::lay(Position start) {
    dealt_ = false;
    active_ = true;
    start_ = std::move(start);
    // Moved out and cleared, so that laying again does not replay these moves a second time.
    const TakenUp taken = std::move(taken_up_);
    taken_up_ = {};
    // A timed board with no time left is not taken up: the old position never gets a new clock.
    const bool out_of_time = timed() && (!taken.time_left || *taken.time_left <= 0.0f);
    // With no time left an empty list is played, which leaves the board at its start with cleared
    // counts.
    const bool replayed = play_from_start(out_of_time ? std::vector<Move>{} : taken.moves);
    if (!replayed || out_of_time) time_left_ = clock_.value_or(0.0f);
    // Comes after the replay, which clears the redo list and sets played_, and which leaves the
    // position the redo moves are tried on.
    if (replayed && !out_of_time) restore_counts(taken.redo, taken.played, taken.hints);
    ++version_;
    changed(Change::Board);
    return replayed;
}

// Leaves the clock, the hints and the version alone, so each caller settles those itself and then
// tells the keeper.
bool PlaySession::play_from_start(const std::vector<Move>& moves) {
    auto back_to_start = [this] {
        position_ = start_;
        moves_.clear();
        history_.clear();
        redo_.clear();
        played_ = 0;
        finished_ = false;
    };
    back_to_start();
    for (const Move& move : moves) {
        const int cell = position_.find_cell(move.col, move.row);
        // A move that follows the finished sandwich counts as a failed one, like a move from a
        // cell the board lacks.
        const auto applied = cell >= 0 && !finished_ ? apply(position_, cell, move.dir) : std::nullopt;
        if (!applied) {
            // Drops the moves already applied too: if the third of five fails, none of them
            // stands.
            back_to_start();
            return false;
        }
        moves_.push_back(move);
        history_.push_back(*applied);
        // Only the stack just moved onto is tested, so a start position is never finished before a
        // move is made.
        finished_ = is_sandwich(position_, applied->onto);
    }
    played_ = static_cast<int>(moves_.size());
    return true;
}

void PlaySession::begin(const BoardCode& code, Position start, std::optional<float> clock) {
    deal(code, clock);
    lay(std::move(start));
}

void PlaySession::clear() {
    const std::uint64_t version = version_;
    *this = PlaySession();
    // The keeper is not told, so whatever it has stored stays as it was.
    version_ = version + 1;
}

void PlaySession::set_time_left(float seconds) {
    if (!active_ || !timed() || finished_) return;
    seconds = std::clamp(seconds, 0.0f, *clock_);
    // An unchanged time makes no keeper call. With a 60 s clock at 60, passing 75 clamps to 60 and
    // stops here.
    if (seconds == time_left_) return;
    time_left_ = seconds;
    changed(Change::Clock);
}

// The checks run in order and the first that fails gives the reason; the position, lists and
// counts change only after apply succeeds.
PlaySession::Answer PlaySession::try_move(int cell, Dir dir) {
    Answer answer;
    auto ignored = [&](Why why) {
        answer.why = why;
        return answer;
    };
    if (!active_) return ignored(Why::NoBoard);
    if (finished_) return ignored(Why::Finished);
    if (timed() && time_left_ <= 0.0f) return ignored(Why::OutOfTime);
    const int count = static_cast<int>(position_.cells.size());
    if (cell < 0 || cell >= count || position_.cells[static_cast<std::size_t>(cell)].stack.empty())
        return ignored(Why::NoStack);
    const Cell& from = position_.cells[static_cast<std::size_t>(cell)];
    const int target = from.to(dir);
    if (target < 0 || target >= count) return ignored(Why::Edge);
    if (position_.cells[static_cast<std::size_t>(target)].stack.empty()) return ignored(Why::NothingThere);
    // Recorded before apply changes the position that `from` refers to.
    const Move made{from.col, from.row, dir};
    const auto applied = apply(position_, cell, dir);
    // Both stacks are known to exist by now, so a refusal by apply is reported as slice onto
    // slice.
    if (!applied) {
        answer.verdict = Verdict::Refused;
        answer.why = Why::SliceOnSlice;
        return answer;
    }
    answer.verdict = Verdict::Moved;
    answer.applied = *applied;
    moves_.push_back(made);
    history_.push_back(*applied);
    // With redo_ holding C, B, playing B leaves C to redo, while playing anything else empties the
    // list.
    if (!redo_.empty() && redo_.back() == made) redo_.pop_back();
    else redo_.clear();
    // Undo never lowers this: a move, its undo and its redo count as 2.
    ++played_;
    finished_ = answer.sandwich = is_sandwich(position_, applied->onto);
    ++version_;
    changed(Change::Board);
    return answer;
}

std::optional<Applied> PlaySession::undo(std::string* refused) {
    if (!active_ || finished_ || history_.empty() || (timed() && time_left_ <= 0.0f)) return std::nullopt;
    const Applied last = history_.back();
    if (!board::undo(position_, last)) {
        if (refused)
            *refused = "move " + std::to_string(history_.size()) + " (cell " + std::to_string(last.from) + " onto " +
                       std::to_string(last.onto) + ", " + std::to_string(last.count) + " pieces) is not on the board";
        return std::nullopt;
    }
    // history_ and moves_ run in step, one entry each per move, so both lose their last entry
    // together.
    history_.pop_back();
    redo_.push_back(moves_.back());
    moves_.pop_back();
    ++version_;
    changed(Change::Board);
    return last;
}

PlaySession::Answer PlaySession::redo() {
    if (!active_ || finished_ || redo_.empty()) return {};
    // try_move takes the entry off redo_ when the move succeeds; if it is ignored or refused, the
    // list stays as it was.
    return try_move(redo_.back());
}

void PlaySession::note_hint() {
    ++hints_;
    // Reported as a board change so the keeper sees the new count; version_ stays, since the
    // position is the same.
    changed(Change::Board);
}

void PlaySession::restore_counts(const std::vector<Move>& redo, int played, int hints) {
    if (!active_) return;
    // The redo moves are tried on a copy, so the board in play does not move.
    Position trial = position_;
    bool plays = true;
    // Walks backwards because the next move to redo is last in the list.
    for (auto it = redo.rbegin(); plays && it != redo.rend(); ++it) plays = apply(trial, *it).has_value();
    redo_ = plays && !finished_ ? redo : std::vector<Move>{};
    // With 5 moves on the board, a stored count of 3 becomes 5 and a stored 8 stays 8.
    played_ = std::max(played, static_cast<int>(moves_.size()));
    hints_ = std::max(hints, 0);
}

void PlaySession::restart() {
    if (!active_) return;
    play_from_start({});
    time_left_ = clock_.value_or(0.0f);
    ++version_;
    changed(Change::Board);
}

std::optional<Move> PlaySession::hint() const {
    if (!active_ || finished_) return std::nullopt;
    // Solves afresh from the current position and counts nothing; hints_ grows only through
    // note_hint.
    return next_move(position_);
}

std::optional<int> PlaySession::fewest() const {
    if (!active_) return std::nullopt;
    return fewest_moves(code_, start_);
}

std::optional<int> fewest_moves(const BoardCode& code, const Position& start) {
    // A small cache: the success panel, the records and the daily board ask again for the board in play.
    // The board is kept beside its answer: a code names one board in the game, but a tool may begin any board.
    static std::map<std::pair<int, std::uint64_t>, std::pair<Position, std::optional<int>>> cache;
    const std::pair<int, std::uint64_t> key{code.level, code.seed};
    // If the code matches but the board differs, the search runs again and its answer replaces the
    // old entry.
    if (const auto it = cache.find(key); it != cache.end() && same_board(it->second.first, start)) return it->second.second;
    if (cache.size() >= 256) cache.clear();
    // An empty answer is cached as well, so a board without a solution is not searched again on
    // each call.
    auto& entry = cache[key] = {start, fewest_moves(start)};
    return entry.second;
}


bool PlaySession::replay(const std::vector<Move>& moves) {
    if (!active_) return false;
    // The clock and the hints keep their values here, while the redo list is emptied even when the
    // moves fail.
    const bool replayed = play_from_start(moves);
    ++version_;
    changed(Change::Board);
    return replayed;
}

const char* why_text(PlaySession::Why why) {
    switch (why) {
    case PlaySession::Why::None: return "";
    case PlaySession::Why::NoBoard: return "no board in play";
    case PlaySession::Why::Finished: return "the sandwich is done";
    case PlaySession::Why::OutOfTime: return "no time left";
    case PlaySession::Why::NoStack: return "no stack there";
    case PlaySession::Why::Edge: return "no cell that way";
    case PlaySession::Why::NothingThere: return "no stack that way";
    case PlaySession::Why::SliceOnSlice: return "slice onto slice";
    // Leaves the switch for the final return, which also covers a value outside the enum.
    case PlaySession::Why::Busy: break;
    }
    return "busy";
}

bool same_board(const Position& a, const Position& b) {
    // Cells are compared index by index, so the same cells in another order count as a different
    // board.
    if (a.cells.size() != b.cells.size()) return false;
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
        const Cell &x = a.cells[i], &y = b.cells[i];
        if (x.col != y.col || x.row != y.row || x.link != y.link || x.stack != y.stack) return false;
    }
    return true;
}

} // namespace game::board
