// Frames the board in the screen's free area (above the banner's strip, clear of the HUD, centred on the nodes in
// use and the tops of their stacks), at the level's first frame and again within a frame of every resize or turn
// of the window, and tilts the camera so that no stack hides another.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/ui.h"
#include "engine/ui_scale.h"
#include "game/level/camera_properties_check.h"

namespace game {

// A fingertip in pixels of a screen whose shorter side is 1080 (44 CSS pixels on a phone 390 wide, either way
// round): every stack shows at least this much of itself, and the points where two stacks are pressed lie at
// least this far apart.
inline constexpr float kFingerReference = 122.0f;
inline float finger_pixels(glm::ivec2 screen) {
    return kFingerReference * static_cast<float>(std::min(screen.x, screen.y)) / engine::kUiReferenceWidth;
}
// A piece as the eye and a finger meet it: the box around one piece's mesh, in its node's own frame.
inline constexpr engine::Vec3 kPieceHalfSize{0.52f, 0.13f, 0.52f};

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

    // The camera's pitch: the scene's look while every stack is low, steeper as far as a stack needs to show a
    // finger of itself over the taller ones in front of it, up to nearly straight down.
    static constexpr float kMaxPitch = 89.0f;
    static constexpr float kPitchSpeed = 150.0f; // degrees a second the camera turns towards the pitch it needs
    static constexpr float kViewDistance = 12.0f; // the camera stands this far back along its view

    void update() override;
    // Fits and centres the camera on the board now; false while there is no board to frame.
    bool Frame();
    // The pitch the board's position needs on this screen now (degrees below the horizon).
    float NeededPitch() const;
    float Pitch() const { return pitch_; }
    // The camera has come to rest on the pitch the position needs.
    bool Settled() const { return pitch_ >= 0.0f && std::abs(pitch_ - target_) < 1e-3f; }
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
    float base_pitch_ = -1.0f;        // the scene's pitch
    float pitch_ = -1.0f, target_ = -1.0f;
    std::uint64_t framed_version_ = 0; // the session position the framing took its stack tops from, plus one
    void set_pitch(float degrees);
    engine::ScreenRect area_;
};

} // namespace game
