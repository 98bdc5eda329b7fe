// Restart simulation for tools and tests: every per-run static back to its start value.
#include "game/state/game_manager.h"

#include "game/ads/ads_state.h"
#include "game/level/camera_properties_check.h"
#include "game/level/level_manager.h"
#include "game/level/sound_manager.h"

namespace game {

void reset_run_state() {
    Game_Manager::Instance() = Game_Manager();
    CameraPropertiesCheck::cameraSize = 0.0f;
    CameraPropertiesCheck::fitted_for = glm::ivec2(0);
    levelManager::Instance.reset();
    Sound_Manager::clickSound.reset();
    Sound_Manager::BG_Music.reset();
    reset_ads_run_state();
}

} // namespace game
