// Builds a gameplay scene: camera, board layouts and piece templates, the level controller, play and UI.
#pragma once

#include "engine/scene.h"

namespace game {

struct GameplaySceneOptions {
    int build_index = 3; // where this scene lives: its retry and next buttons load it again
    bool timed = false;  // the mode played against the clock
};

void build_gameplay_scene(engine::Scene& scene, const GameplaySceneOptions& options);

// Object names the tools and tests look up.
inline constexpr const char* kLayoutName = "Graph"; // + index
inline constexpr const char* kTemplatesName = "Templates";

} // namespace game
