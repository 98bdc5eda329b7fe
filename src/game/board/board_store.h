// The boards left unfinished, kept in the store: the player's own, one for each level and mode (the last few
// played), and the board a link opened, kept as its own. The run's session writes itself there as it changes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/rules/play_session.h"

namespace engine {
class PrefStore;
}

namespace game::board {

// How many of the player's own unfinished boards are kept: the one played longest ago goes first.
inline constexpr int k_kept_boards = 8;

struct KeptBoard {
    BoardCode code;
    bool timed = false;
    std::vector<Move> moves;         // as made, oldest first
    std::optional<int> seconds_left; // a timed board's clock, whole seconds rounded up (as the clock shows them)
    std::vector<Move> redo;          // what Redo plays again, the next one last
    int played = 0;                  // moves played, those undone included
    int hints = 0;                   // hints asked on this board

    PlaySession::TakenUp taken_up() const;
};

// The player's own unfinished board of `level` in that mode, none when there is none. The board a version before
// this one kept (one for every level and mode) is moved among them at the first read, as a classic board.
// Stored values come from outside: a record that is not whole or holds values no board has sets `problem` (when
// given) and reads as none; the others are read as they are.
std::optional<KeptBoard> kept_board(engine::PrefStore& prefs, int level, bool timed, std::string* problem = nullptr);
// The board a link, the command line or a typed code opened, kept once the player moved on it.
std::optional<KeptBoard> kept_linked_board(const engine::PrefStore& prefs, std::string* problem = nullptr);

// From now on `session` keeps itself in the store: each change goes where its board is kept (the linked board's
// place while `Game_Manager::Board_Visit` says it came from a link, its level's and mode's otherwise), a finished
// board is taken out, and a linked board is written only once the player moved on it.
void keep_in_store(PlaySession& session);

} // namespace game::board
