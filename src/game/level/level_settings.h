// A level's own settings: whether it runs against the clock, its time budget and its instruction line.
#pragma once

#include <string>
#include <vector>

#include "engine/game_object.h"

namespace game {

class Level_Settings : public engine::ComponentT<Level_Settings> {
public:
    bool is_TimeBased = false;
    float Level_Time = 0.0f;        // seconds on the clock of a timed level
    std::string Level_Instructions; // shown under the level header

    // Scene data per difficulty band (by layout index); the level controller copies its band's
    // entries into the two fields above when the level starts.
    std::vector<int> Band_Times;
    std::vector<std::string> Band_Instructions;
};

} // namespace game
