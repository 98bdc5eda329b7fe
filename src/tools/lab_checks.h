// Checks of the board's invariants on the real scene, while no move or undo runs.
#pragma once

#include <string>
#include <vector>

#include "tools/lab_session.h"

namespace lab {

// Every broken invariant, as a readable line; empty when the board is sound.
std::vector<std::string> board_invariant_errors(const Session& session);

// Differences between two positions' stacks (kinds per cell), as readable lines.
std::vector<std::string> position_differences(const game::board::Position& a, const game::board::Position& b);

} // namespace lab
