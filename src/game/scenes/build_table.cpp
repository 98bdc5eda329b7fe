// Build indices: 0 menu, 1 classic gameplay (rewards), 3 classic gameplay (mode 0), 4 timed gameplay (mode 1).
#include "game/scenes/build_table.h"

#include "game/scenes/gameplay_scene.h"

namespace game {

engine::BuildTable make_build_table() {
    engine::BuildTable t;
    t.add(0, "MainMenu", [](engine::Scene&) {});
    t.add(1, "Gameplay", [](engine::Scene& s) { build_gameplay_scene(s, {1, false}); });
    t.add(3, "Gameplay", [](engine::Scene& s) { build_gameplay_scene(s, {3, false}); });
    t.add(4, "GameplayTimed", [](engine::Scene& s) { build_gameplay_scene(s, {4, true}); });
    return t;
}

} // namespace game
