// The board in play kept in the store after every move, and read back at the level's start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/rules/play_session.h"

namespace engine {
class PrefStore;
}

namespace game::board {

struct StoredBoard {
    BoardCode code;
    std::vector<Move> moves; // as made, oldest first
    std::vector<Move> redo;  // what Redo plays again, the next one last
    int played = 0;          // moves played, those undone included
    int hints = 0;           // hints asked on this board
};

// Writes the session's code and moves; a finished or inactive session leaves no board to take up. A board
// opened for a visit (`Game_Manager::Board_Visit`) writes nothing.
void store_board(engine::PrefStore& prefs, const PlaySession& session);
// The stored board, none when there is none. Stored values come from outside: a record that is not whole or
// holds values no move has sets `problem` (when given) and reads as none.
std::optional<StoredBoard> stored_board(const engine::PrefStore& prefs, std::string* problem = nullptr);
// The level is over (finished, skipped, left for the next one): the run's session and the stored board go.
void drop_board(engine::PrefStore& prefs);
// Plays the stored board on `session` (begun on that board): its moves, then its redo list and counts. False
// (the board at its start) when the moves do not replay.
bool take_up(PlaySession& session, const StoredBoard& stored);

} // namespace game::board
