// Starts the analytics service when its scene starts and sends one design event.
#pragma once

#include "engine/game_object.h"

namespace game {

class AnalyticsStartup : public engine::ComponentT<AnalyticsStartup> {
public:
    void start() override;
};

} // namespace game
