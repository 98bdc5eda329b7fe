// The board in play: its code, the position, the moves made and not undone, the clock of a timed board, and the
// answers a player gets.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/rules/board_code.h"
#include "game/rules/board_model.h"

namespace game::board {

// A board taken up where it was left: its moves, and the time its clock had left; what Redo plays again, the moves
// played and the hints asked.
struct TakenUpBoard {
    std::vector<Move> moves;
    std::optional<float> time_left;
    std::vector<Move> redo; // what Redo plays again, the next one last
    int played = 0;         // moves played, those undone included
    int hints = 0;          // hints asked on this board
};

// The one place a move is decided. The scene asks it and animates what it answers; the lab, the tests and the
// store replay through it. It lives for the run, so the board outlasts the scene that shows it.
class PlaySession {
public:
    enum class Verdict : std::uint8_t {
        Moved,   // the stack went over: `applied` says what moved where
        Refused, // both tops are slices: the player is told
        Ignored, // no stack there, an edge, an empty cell, the sandwich is done or the clock ran out: nothing happens
    };
    // Why a move was not made (None for a move made).
    enum class Why : std::uint8_t {
        None,
        NoBoard,      // no board in play
        Finished,     // the sandwich is done
        OutOfTime,    // a timed board with no time left
        NoStack,      // no stack on that cell (off the board, or its stack has moved away)
        Edge,         // no cell that way
        NothingThere, // the cell that way holds no stack
        SliceOnSlice, // both tops are slices
        Busy,         // the view is still showing the last change (answered by the play component, never the session)
    };
    struct Answer {
        Verdict verdict = Verdict::Ignored;
        Why why = Why::None;
        Applied applied;
        bool sandwich = false; // the move finished the sandwich
    };
    // What changed, for whoever keeps the board: the board itself (laid, a move, an undo, a restart), or only the
    // time left on its clock.
    enum class Change : std::uint8_t { Board, Clock };
    using Keeper = std::function<void(const PlaySession&, Change)>;
    // A board taken up where it was left (below the class, so its defaults are known to `deal`'s).
    using TakenUp = TakenUpBoard;

    // The board its code names, before its start is known (the scene's generator draws it): `code()` answers,
    // no move is taken until `lay`. `clock` is a timed board's full time; `taken_up` what `lay` plays again.
    void deal(const BoardCode& code, std::optional<float> clock = std::nullopt, TakenUp taken_up = {});
    // The dealt board's start: it is in play from there, the taken-up moves made again and its clock as it was.
    // False when they do not replay (a move that is not legal on this start, or no time left): the board then
    // stands at its start with a full clock.
    bool lay(Position start);
    // A fresh board from its start: `deal` and `lay` at once.
    void begin(const BoardCode& code, Position start, std::optional<float> clock = std::nullopt);
    // Forgets the board in this run (what keeps it keeps it): the next gameplay start deals another.
    void clear();
    bool active() const { return active_; }
    // Dealt and not laid yet.
    bool dealt() const { return dealt_; }

    const BoardCode& code() const { return code_; }
    const Position& start() const { return start_; }
    const Position& position() const { return position_; }
    // Moves made and not undone, oldest first, each as the player made it: the cell picked and the way it went.
    const std::vector<Move>& moves() const { return moves_; }
    const std::vector<Applied>& history() const { return history_; }
    // The finished sandwich stands on the board: no move or undo is taken any more.
    bool finished() const { return finished_; }
    // Grows with every change of the position, so a view knows when what it shows is old.
    std::uint64_t version() const { return version_; }

    // A timed board's clock: its full time, and the seconds left (0 at the least). A board with no time left takes
    // no move; the clock stands still once the sandwich is done.
    bool timed() const { return clock_.has_value(); }
    float clock() const { return clock_.value_or(0.0f); }
    float time_left() const { return time_left_; }
    void set_time_left(float seconds);

    Answer try_move(int cell, Dir dir);
    // The one way in for every input: the stack on (col, row) towards `dir`.
    Answer try_move(const Move& move) { return try_move(position_.find_cell(move.col, move.row), move.dir); }
    // Takes back the last move; none when there is none, or once the sandwich is done. Should the model refuse
    // (the position does not hold the last move), nothing changes and `refused` (when given) says why.
    std::optional<Applied> undo(std::string* refused = nullptr);
    // Moves taken back that redo plays again, the next one last. A new move other than the next one clears them.
    const std::vector<Move>& redo_moves() const { return redo_; }
    // Plays the last move taken back again, as the player made it; Ignored when there is nothing to redo.
    Answer redo();
    // Moves played since the start or the last restart, those taken back included: what the player spent.
    int played() const { return played_; }
    // Hints asked on this board (a restart keeps them: the board has been shown).
    int hints_used() const { return hints_; }
    void note_hint();
    // Puts back what the store kept beside the moves: the redo list (dropped unless each of its moves plays in
    // turn from here), the moves played (never fewer than the moves on the board) and the hints.
    void restore_counts(const std::vector<Move>& redo, int played, int hints);
    // The same board from its start, with a full clock.
    void restart();
    // The first move of a solution from here; none means there is no way from here.
    std::optional<Move> hint() const;
    // The fewest moves that finish this board from its start (cached by the board's code); none before a board.
    std::optional<int> fewest() const;
    // Finished in the fewest moves: no move spent on a way back.
    bool in_fewest() const { return finished_ && fewest() && played_ == *fewest(); }

    // Plays `moves` from the start. Stored moves come from outside: the first that is not a legal move, or one
    // after the sandwich, leaves the board at its start and returns false.
    bool replay(const std::vector<Move>& moves);

    // Told of every change from now on. It belongs to this object: a copy of the session has none, and a session
    // given another's value keeps its own.
    void keep_with(Keeper keeper) { keeper_.call = std::move(keeper); }

private:
    friend struct PlaySessionTestAccess;
    struct KeeperSlot {
        Keeper call;
        KeeperSlot() = default;
        KeeperSlot(const KeeperSlot&) {}
        KeeperSlot& operator=(const KeeperSlot&) { return *this; }
    };
    // Plays `moves` from the start, telling no one; false, and the start again, when one does not replay.
    bool play_from_start(const std::vector<Move>& moves);
    void changed(Change change) const {
        if (keeper_.call) keeper_.call(*this, change);
    }

    bool active_ = false;
    bool dealt_ = false;
    BoardCode code_;
    Position start_, position_;
    std::vector<Move> moves_;
    std::vector<Applied> history_;
    std::vector<Move> redo_;
    int played_ = 0;
    int hints_ = 0;
    bool finished_ = false;
    std::uint64_t version_ = 0;
    std::optional<float> clock_;
    float time_left_ = 0.0f;
    TakenUp taken_up_;
    KeeperSlot keeper_;
};

// "slice onto slice", "no stack there", ...: the log's words for why a move was not made; "" for None.
const char* why_text(PlaySession::Why why);

// The fewest moves from `start`, the board `code` names: worked out once per code in a run.
std::optional<int> fewest_moves(const BoardCode& code, const Position& start);

// Two positions hold the same cells with the same stacks and links.
bool same_board(const Position& a, const Position& b);

} // namespace game::board
