// Builders of the front-end scenes: main menu, level selection, mode selection, item shop.
#pragma once

#include "engine/scene.h"

namespace game {

inline constexpr int kLevelButtons = 60; // on trays of 12
inline constexpr int kLevelsPerTray = 12;

void build_menu_scene(engine::Scene& s);
void build_level_selection_scene(engine::Scene& s);
void build_mode_selection_scene(engine::Scene& s);
void build_shop_scene(engine::Scene& s);

} // namespace game
