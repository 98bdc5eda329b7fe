// The camera's world -> clip matrix, built to land every point exactly where Camera::world_to_screen says.
#pragma once

#include "engine/camera.h"

namespace render {

// The engine's cameras look along their +z with +x to the right of the screen and +y up; that frame
// is mirrored against the usual right-handed view, so triangles facing the camera wind clockwise on
// screen (the renderer sets its front face to match). `screen` is the viewport in pixels: it must be
// the engine's screen size for the picture to agree with world_to_screen and the pointer rays.
engine::Mat4 camera_view_projection(const engine::Camera& camera, glm::ivec2 screen);

// Pixels (origin bottom-left) -> clip space, for UI drawing.
engine::Mat4 pixel_projection(glm::ivec2 screen);

// Where clip coordinates land in pixels (origin bottom-left) and depth in [0, 1].
engine::Vec3 clip_to_screen(engine::Vec4 clip, glm::ivec2 screen);

} // namespace render
