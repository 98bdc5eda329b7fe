// A piece look's model: four quarter wedges, made when the look is first shown, so the looks a
// player does not own (removed as the piece starts) never cost any objects.
#pragma once

#include <vector>

#include "engine/game_object.h"

namespace game {

class QuarterModel : public engine::ComponentT<QuarterModel> {
public:
    int mesh = 0;
    engine::Vec4 colour{1.0f};

    // Builds the quarters under this object once (named and tagged "Q1" .. "Q4").
    void awake() override;

    // The bite circles (x, z, radius) each quarter carries over its own wedge x >= 0, z >= 0.
    static const std::vector<engine::Vec3>& mouthful();
};

} // namespace game
