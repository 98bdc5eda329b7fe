// The UI as quads before they are drawn, and the culling of what later opaque shapes hide.
#pragma once

#include <cstdint>
#include <vector>

namespace render {

// One corner of a UI quad, as the UI programs read it (renderer.cpp, kUiFs): position in pixels, texture
// coordinates, position from the shape's centre, colour, half size and corner radius of the shape, kind
// (0 shape, 1 sprite, 2 text), fill kind and its two numbers, soft edge width.
struct UiVertex {
    float x, y, u, v, lx, ly, r, g, b, a, hw, hh, radius, kind, fill, amount, soft, spare;
};

// Corners in the order bottom-left, bottom-right, top-right, top-left; texture 0 for shapes.
struct UiQuad {
    std::uint32_t texture = 0;
    UiVertex v[4];
};

// Drops what an opaque shape drawn later hides and cuts a quad that such a shape half covers down to the
// parts outside it, so a software rasteriser does not shade pixels that are painted over anyway. The
// picture is the same: an opaque shape's inside (its rectangle less its corner radius and soft edge) is
// painted with alpha 1, whatever lay beneath. Order is kept.
void hide_covered(std::vector<UiQuad>& quads);

} // namespace render
