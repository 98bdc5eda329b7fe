// Scene wiring for screens without a loading screen: loads a scene by build index.
#pragma once

#include "engine/engine.h"
#include "game/level/scene_loading.h"

namespace game {

class SceneLink : public engine::ComponentT<SceneLink> {
public:
    void LoadScene(int SceneId) {
        if (scene_exists(SceneId)) engine::Engine::current().scenes().load_async(SceneId);
    }
};

} // namespace game
