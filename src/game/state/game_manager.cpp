// Restart simulation for tools and tests: the run record back to its start values.
#include "game/state/game_manager.h"

namespace game {

void reset_run_state() { Game_Manager::Instance() = Game_Manager(); }

} // namespace game
