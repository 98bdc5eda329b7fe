// Restart simulation for tools and tests: the run record back to its start values.
#include "game/state/game_manager.h"

namespace game {

void reset_run_state() {
    Game_Manager::Instance() = Game_Manager();
    Game_Manager::Instance().Session.keep_with(nullptr); // the session's keeper is its own: a new run has none yet
}

void end_board_visit() {
    auto& gm = Game_Manager::Instance();
    if (!gm.Board_Visit) return;
    gm.Board_Visit = false;
    gm.Session.clear();
}

} // namespace game
