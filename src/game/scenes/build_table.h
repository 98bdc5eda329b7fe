// The game's build table: which scene lives at which build index.
#pragma once

#include "engine/scene.h"

namespace game {

engine::BuildTable make_build_table();

} // namespace game
