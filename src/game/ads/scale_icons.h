// Sizes an icon holder to the camera and moves it to the screen's left edge whenever it is enabled.
#pragma once

#include "engine/game_object.h"

namespace game {

class ScaleIcons : public engine::ComponentT<ScaleIcons> {
public:
    void on_enable() override;
};

} // namespace game
