// The UI scale: scene UI is laid out in pixels of a 1080 x 1920 reference screen.
#pragma once

#include <algorithm>

#include "engine/math.h"

namespace engine {

inline constexpr float kUiReferenceWidth = 1080.0f;
inline constexpr float kUiReferenceHeight = 1920.0f;

// How many screen pixels one reference pixel is on a screen of `screen` pixels: the smaller of the
// two ratios, so a reference layout always fits, portrait or landscape.
inline float ui_scale(glm::ivec2 screen) {
    if (screen.x <= 0 || screen.y <= 0) return 1.0f;
    return std::min(static_cast<float>(screen.x) / kUiReferenceWidth, static_cast<float>(screen.y) / kUiReferenceHeight);
}

} // namespace engine
