// The board in play: its code, the position, the moves made and not undone, and the answers a player gets.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game/rules/board_code.h"
#include "game/rules/board_model.h"

namespace game::board {

// The one place a move is decided. The scene asks it and animates what it answers; the lab, the tests and the
// store replay through it. It lives for the run, so the board outlasts the scene that shows it.
class PlaySession {
public:
    enum class Verdict : std::uint8_t {
        Moved,   // the stack went over: `applied` says what moved where
        Refused, // both tops are slices: the player is told
        Ignored, // no stack there, an edge, an empty cell, or the sandwich is done: nothing happens
    };
    // Why a move was not made (None for a move made).
    enum class Why : std::uint8_t {
        None,
        NoBoard,      // no board in play
        Finished,     // the sandwich is done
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

    // A fresh board from its start.
    void begin(const BoardCode& code, Position start);
    // Forgets the board: the next gameplay start deals a fresh one.
    void clear() { *this = PlaySession(); }
    bool active() const { return active_; }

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

    Answer try_move(int cell, Dir dir);
    // The one way in for every input: the stack on (col, row) towards `dir`.
    Answer try_move(const Move& move) { return try_move(position_.find_cell(move.col, move.row), move.dir); }
    // Takes back the last move; none when there is none, or once the sandwich is done.
    std::optional<Applied> undo();
    // The same board from its start.
    void restart();
    // The first move of a solution from here; none means there is no way from here.
    std::optional<Move> hint() const;

    // Plays `moves` from the start. Stored moves come from outside: the first that is not a legal move, or one
    // after the sandwich, leaves the board at its start and returns false.
    bool replay(const std::vector<Move>& moves);

private:
    bool active_ = false;
    BoardCode code_;
    Position start_, position_;
    std::vector<Move> moves_;
    std::vector<Applied> history_;
    bool finished_ = false;
    std::uint64_t version_ = 0;
};

// "slice onto slice", "no stack there", ...: the log's words for why a move was not made; "" for None.
const char* why_text(PlaySession::Why why);

// Two positions hold the same cells with the same stacks and links.
bool same_board(const Position& a, const Position& b);

} // namespace game::board
