// The UI scale: scene UI is laid out in pixels of a 1080 x 1920 reference screen.
#pragma once

#include <algorithm>

#include "engine/math.h"

namespace engine {

inline constexpr float kUiReferenceWidth = 1080.0f;
inline constexpr float kUiReferenceHeight = 1920.0f;

// How many screen pixels one reference pixel is on a screen of `screen` pixels. Portrait: the smaller of
// the two ratios, so the reference layout always fits. Landscape: screens lay their page out in two
// columns side by side, each a reference width wide and half a reference height tall, so the same
// widgets keep a readable size instead of shrinking to a strip in the middle.
inline float ui_scale(glm::ivec2 screen) {
    if (screen.x <= 0 || screen.y <= 0) return 1.0f;
    const float w = static_cast<float>(screen.x), h = static_cast<float>(screen.y);
    if (w > h) return std::min(w / (2.0f * kUiReferenceWidth), h / (0.5f * kUiReferenceHeight));
    return std::min(w / kUiReferenceWidth, h / kUiReferenceHeight);
}

// A landscape window: the screens use their two-column layout.
inline bool ui_wide(glm::ivec2 screen) { return screen.x > screen.y; }

} // namespace engine
