// The play session: moves, undo, restart, the hint and the replay of stored moves, on the rules model.
#include "game/rules/play_session.h"

#include "game/rules/solver.h"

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
    moves_.push_back({from.col, from.row, dir});
    history_.push_back(*applied);
    finished_ = answer.sandwich = is_sandwich(position_, applied->onto);
    ++version_;
    return answer;
}

std::optional<Applied> PlaySession::undo() {
    if (!active_ || finished_ || history_.empty()) return std::nullopt;
    const Applied last = history_.back();
    board::undo(position_, last);
    history_.pop_back();
    moves_.pop_back();
    ++version_;
    return last;
}

void PlaySession::restart() {
    if (!active_) return;
    position_ = start_;
    moves_.clear();
    history_.clear();
    finished_ = false;
    ++version_;
}

std::optional<Move> PlaySession::hint() const {
    if (!active_ || finished_) return std::nullopt;
    return next_move(position_);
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
