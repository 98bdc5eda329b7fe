// Frames the board in the screen's free area (above the banner's strip, clear of the HUD, centred on the nodes in
// use), at the level's first frame and again within a frame of every resize or turn of the window.
#pragma once

#include <vector>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/ui.h"
#include "engine/ui_scale.h"
#include "game/level/camera_properties_check.h"

namespace game {

// A fingertip in reference pixels (44 CSS pixels on a phone 390 wide): every stack shows at least this much of
// itself, and the points where two stacks are pressed lie at least this far apart.
inline constexpr float kFingerReference = 122.0f;
inline float finger_pixels(glm::ivec2 screen) { return kFingerReference * engine::ui_scale(screen); }

class Board_Framing : public engine::ComponentT<Board_Framing> {
public:
    engine::Ref<engine::Camera> Cam;
    engine::Ref<CameraPropertiesCheck> Fit; // the width fit, made again for a window of another size
    // The HUD the board keeps clear of: the rows above and below it in portrait, the columns beside it in landscape.
    std::vector<engine::Ref<engine::GameObject>> Hud;
    // Stands in the middle of the free area whatever the layout (the plate), and what stands on it is kept under the
    // HUD's top row: a tall sandwich is drawn smaller rather than over the level's number.
    engine::Ref<engine::Transform> Centred;
    // World units kept around each node's centre: half a node and a little air.
    static constexpr float kNodeMargin = 0.6f;
    // In landscape every board is drawn at the scale of a five-by-five one: the same pieces, whatever the level.
    static constexpr float kLandscapeSpan = 5.5f;

    void update() override;
    // Fits and centres the camera on the board now; false while there is no board to frame.
    bool Frame();
    // The screen's free area the last framing used (pixels, origin bottom-left).
    engine::ScreenRect Area() const { return area_; }

private:
    engine::ScreenRect free_area() const;
    void centre_the_plate() const;
    void keep_under_the_hud() const;
    glm::ivec2 framed_for_{0};
    bool has_base_ = false;
    engine::Vec3 base_position_{0.0f};
    std::vector<engine::Vec3> nodes_; // the nodes in use at the first framing, in world space
    engine::ScreenRect area_;
};

} // namespace game
