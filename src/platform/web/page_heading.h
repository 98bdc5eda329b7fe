// The screen's title (the menu's, or that of the panel up) as the page's own heading: which title the page draws
// instead of the canvas, where, and in what colours.
#pragma once

#include <cstdint>
#include <string>

#include "engine/math.h"
#include "render/font.h"
#include "render/scene_view.h"

namespace platform {

struct PageHeading {
    bool shown = false;
    std::string text;
    float x = 0, baseline = 0, px = 0, shadow = 0, offset = 0; // CSS pixels (the shadow: its strength)
    engine::Vec3 colour{0.0f};

    // The page's whole picture is the canvas and its heading: `view_signature` with everything the heading shows
    // folded in, so a heading that changes alone is sent again.
    std::uint64_t signature(std::uint64_t view_signature) const;
};

// The topmost title of one line, where nothing but the scrim of a panel is drawn over it (the scrim's colour is laid
// over the heading's), taken out of `view` for the page to draw; none (and `view` as it was) otherwise.
// `css_per_px` is one screen pixel in CSS pixels.
PageHeading take_page_heading(render::SceneView& view, const render::Font* font, float css_per_px);

} // namespace platform
