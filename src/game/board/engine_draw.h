// The engine's shared random draw as the random sequence the level rules and the generator take.
#pragma once

#include "engine/random.h"
#include "game/rules/level_rules.h"

namespace game::board {

class EngineDraw final : public Draw {
public:
    explicit EngineDraw(engine::Random& random) : random_(random) {}
    int range(int min, int max) override { return random_.range(min, max); }

private:
    engine::Random& random_;
};

} // namespace game::board
