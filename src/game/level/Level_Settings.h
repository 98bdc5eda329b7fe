// A level's own settings: whether it runs against the clock, its time budget and its instruction line.
#pragma once

#include <string>

#include "engine/game_object.h"

namespace game {

class Level_Settings : public engine::ComponentT<Level_Settings> {
public:
    bool is_TimeBased = false;
    float Level_Time = 0.0f;        // seconds on the clock of a timed level
    std::string Level_Instructions; // shown under the level header
};

} // namespace game
