// Camera fit and the quarter-naming helper.
#include "game/level/camera_properties_check.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/state/pref_keys.h"

namespace game {
using engine::Camera;

float CameraPropertiesCheck::place_markers(Camera& main) {
    float w = static_cast<float>(engine::Engine::current().screen_size().x);
    engine::Vec3 l = main.screen_to_world({0.0f, 0.0f, kMarkerDepth});
    engine::Vec3 r = main.screen_to_world({w, 0.0f, kMarkerDepth});
    if (leftSide) leftSide->set_position(l);
    if (rightSide) rightSide->set_position(r);
    return glm::distance(l, r);
}

void CameraPropertiesCheck::awake() {
    auto& prefs = engine::prefs();
    keys::write_float(prefs, keys::CameraSize, cameraSize, Game_Manager::Instance().Board_Visit);
    float stored = keys::read_float(prefs, keys::CameraSize);
    if (stored != 0.0f) {
        cameraSize = stored;
        if (mainCam) mainCam->orthographic_size = stored;
        return;
    }
    Refit();
}

void CameraPropertiesCheck::Refit() {
    auto& prefs = engine::prefs();
    Camera* main = Camera::main();
    // The search only ends when the width grows with the size: an orthographic main camera on a
    // screen with some width. Anything else would spin forever.
    if (!mainCam || !mainCam->orthographic || main != mainCam.get() ||
        engine::Engine::current().screen_size().x <= 0) {
        engine::Log::warning("camera fit skipped: needs an orthographic main camera and a screen width above 0");
        return;
    }
    float d = place_markers(*main);
    if (d < kTargetWidth) {
        do {
            mainCam->orthographic_size += kStep;
            d = place_markers(*main);
        } while (d < kTargetWidth);
    } else if (d > kTargetWidth) {
        do {
            mainCam->orthographic_size -= kStep;
            d = place_markers(*main);
        } while (d > kTargetWidth && mainCam->orthographic_size > kStep);
    }
    // Where the width fit would crop the board (a landscape or square window), the height bounds it too.
    while (mainCam->orthographic_size < kMinHalfHeight) {
        mainCam->orthographic_size += kStep;
        place_markers(*main);
    }
    cameraSize = mainCam->orthographic_size;
    const glm::ivec2 screen = engine::Engine::current().screen_size();
    Game_Manager::Instance().camera_properties_check.fitted_width = screen.x;
    Game_Manager::Instance().camera_properties_check.fitted_height = screen.y;
    keys::write_float(prefs, keys::CameraSize, cameraSize, Game_Manager::Instance().Board_Visit);
}

void validateMe::apply(engine::GameObject& holder) {
    for (int i = 0; i < holder.transform().child_count(); ++i) {
        auto& c = holder.transform().child(i)->game_object();
        std::string q = std::to_string(i + 1);
        q.insert(q.begin(), 'Q');
        c.tag = q;
        c.name = std::move(q);
    }
}

} // namespace game
