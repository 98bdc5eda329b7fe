// Build indices: 0 menu, 1 classic gameplay (rewards), 2 level selection, 3 classic gameplay (mode 0),
// 4 timed gameplay (mode 1), 5 mode selection, 6 item shop, 7 ads test panel.
#include "game/scenes/build_table.h"

#include "game/scenes/ads_scenes.h"
#include "game/scenes/frontend_scenes.h"
#include "game/scenes/gameplay_scene.h"

namespace game {

engine::BuildTable make_build_table() {
    engine::BuildTable t;
    t.add(0, "MainMenu", build_menu_scene);
    t.add(1, "Gameplay", [](engine::Scene& s) { build_gameplay_scene(s, {1, false}); });
    t.add(2, "LevelSelection", build_level_selection_scene);
    t.add(3, "Gameplay", [](engine::Scene& s) { build_gameplay_scene(s, {3, false}); });
    t.add(4, "GameplayTimed", [](engine::Scene& s) { build_gameplay_scene(s, {4, true}); });
    t.add(5, "ModeSelection", build_mode_selection_scene);
    t.add(6, "ItemShop", build_shop_scene);
    t.add(7, "AdsTestPanel", build_ads_test_scene);
    return t;
}

} // namespace game
