// Fits the orthographic camera so the bottom edge of the screen spans 6.1 world units; keeps it per run.
#pragma once

#include "engine/camera.h"
#include "engine/game_object.h"
#include "game/state/game_manager.h"

namespace game {

class CameraPropertiesCheck : public engine::ComponentT<CameraPropertiesCheck> {
public:
    static constexpr float kTargetWidth = 6.1f;
    static constexpr float kStep = 0.01f;
    static constexpr float kMarkerDepth = 10.0f;
    // The least half-height the camera shows. Five rows of the largest layout at 1.1 units, with half a
    // node of margin each side, span 5.5 units of table, 4.76 on screen at the camera's 60-degree tilt;
    // with the play buttons' bands above and below that takes a half-height of 3.3. Portrait phones show
    // far more at the 6.1-unit width; a landscape or square window would crop the board without it.
    static constexpr float kMinHalfHeight = 3.3f;

    engine::Ref<engine::Camera> mainCam;
    engine::Ref<engine::Transform> leftSide;
    engine::Ref<engine::Transform> rightSide;
    static inline constinit float& cameraSize = Game_Manager::Instance().camera_properties_check.cameraSize;
    // The screen `cameraSize` was fitted on: a window of another size is fitted again.
    static glm::ivec2 fitted_for() {
        const auto& r = Game_Manager::Instance().camera_properties_check;
        return {r.fitted_width, r.fitted_height};
    }

    void awake() override;
    // The width fit from the camera's current size, for this screen: at the run's first wake, and again when
    // the window takes another size.
    void Refit();

private:
    float place_markers(engine::Camera& main);
};

// Scene-building helper: names and tags the children of a holder "Q1", "Q2", ... in child order.
// It is an editing step, so it runs when a builder calls it, never during play.
struct validateMe {
    static void apply(engine::GameObject& holder);
};

} // namespace game
