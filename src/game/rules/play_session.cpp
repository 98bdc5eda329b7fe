// The play session: moves, undo, restart, the hint and the replay of stored moves, on the rules model.
#include "game/rules/play_session.h"

#include "game/rules/solver.h"

#include <algorithm>
#include <map>
#include <utility>

namespace game::board {

void PlaySession::begin(const BoardCode& code, Position start) {
    const std::uint64_t version = version_;
    *this = PlaySession();
    active_ = true;
    code_ = code;
    start_ = std::move(start);
    position_ = start_;
    version_ = version + 1;
}

PlaySession::Answer PlaySession::try_move(int cell, Dir dir) {
    Answer answer;
    auto ignored = [&](Why why) {
        answer.why = why;
        return answer;
    };
    if (!active_) return ignored(Why::NoBoard);
    if (finished_) return ignored(Why::Finished);
    const int count = static_cast<int>(position_.cells.size());
    if (cell < 0 || cell >= count || position_.cells[static_cast<std::size_t>(cell)].stack.empty())
        return ignored(Why::NoStack);
    const Cell& from = position_.cells[static_cast<std::size_t>(cell)];
    const int target = from.to(dir);
    if (target < 0 || target >= count) return ignored(Why::Edge);
    if (position_.cells[static_cast<std::size_t>(target)].stack.empty()) return ignored(Why::NothingThere);
    const auto applied = apply(position_, cell, dir);
    if (!applied) {
        answer.verdict = Verdict::Refused;
        answer.why = Why::SliceOnSlice;
        return answer;
    }
    answer.verdict = Verdict::Moved;
    answer.applied = *applied;
    const Move made{from.col, from.row, dir};
    moves_.push_back(made);
    history_.push_back(*applied);
    if (!redo_.empty() && redo_.back() == made) redo_.pop_back();
    else redo_.clear();
    ++played_;
    finished_ = answer.sandwich = is_sandwich(position_, applied->onto);
    ++version_;
    return answer;
}

std::optional<Applied> PlaySession::undo() {
    if (!active_ || finished_ || history_.empty()) return std::nullopt;
    const Applied last = history_.back();
    board::undo(position_, last);
    history_.pop_back();
    redo_.push_back(moves_.back());
    moves_.pop_back();
    ++version_;
    return last;
}

PlaySession::Answer PlaySession::redo() {
    if (!active_ || finished_ || redo_.empty()) return {};
    return try_move(redo_.back());
}

void PlaySession::restore_counts(const std::vector<Move>& redo, int played, int hints) {
    if (!active_) return;
    Position trial = position_;
    bool plays = true;
    for (auto it = redo.rbegin(); plays && it != redo.rend(); ++it) plays = apply(trial, *it).has_value();
    redo_ = plays && !finished_ ? redo : std::vector<Move>{};
    played_ = std::max(played, static_cast<int>(moves_.size()));
    hints_ = std::max(hints, 0);
}

void PlaySession::restart() {
    if (!active_) return;
    position_ = start_;
    moves_.clear();
    history_.clear();
    redo_.clear();
    played_ = 0;
    finished_ = false;
    ++version_;
}

std::optional<Move> PlaySession::hint() const {
    if (!active_ || finished_) return std::nullopt;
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
    if (const auto it = cache.find(key); it != cache.end() && same_board(it->second.first, start)) return it->second.second;
    if (cache.size() >= 256) cache.clear();
    auto& entry = cache[key] = {start, fewest_moves(start)};
    return entry.second;
}

bool PlaySession::replay(const std::vector<Move>& moves) {
    restart();
    for (const Move& move : moves) {
        if (try_move(move).verdict != Verdict::Moved) {
            restart();
            return false;
        }
    }
    return true;
}

const char* why_text(PlaySession::Why why) {
    switch (why) {
    case PlaySession::Why::None: return "";
    case PlaySession::Why::NoBoard: return "no board in play";
    case PlaySession::Why::Finished: return "the sandwich is done";
    case PlaySession::Why::NoStack: return "no stack there";
    case PlaySession::Why::Edge: return "no cell that way";
    case PlaySession::Why::NothingThere: return "no stack that way";
    case PlaySession::Why::SliceOnSlice: return "slice onto slice";
    case PlaySession::Why::Busy: break;
    }
    return "busy";
}

bool same_board(const Position& a, const Position& b) {
    if (a.cells.size() != b.cells.size()) return false;
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
        const Cell &x = a.cells[i], &y = b.cells[i];
        if (x.col != y.col || x.row != y.row || x.link != y.link || x.stack != y.stack) return false;
    }
    return true;
}

} // namespace game::board
