// Restart simulation for tools and tests: every per-run static back to its start value.
#include "game/state/Game_Manager.h"

#include "game/ads/ads_state.h"
#include "game/level/CameraPropertiesCheck.h"
#include "game/level/levelManager.h"
#include "game/level/Sound_Manager.h"

namespace game {

void reset_run_state() {
    Game_Manager::Instance() = Game_Manager();
    CameraPropertiesCheck::cameraSize = 0.0f;
    levelManager::Instance.reset();
    Sound_Manager::clickSound.reset();
    Sound_Manager::BG_Music.reset();
    reset_ads_run_state();
}

} // namespace game
