// Culling of UI quads under later opaque shapes.
#include "render/ui_quads.h"

#include <algorithm>

namespace render {
namespace {

struct Box {
    float x0, y0, x1, y1;
    float area() const { return std::max(0.0f, x1 - x0) * std::max(0.0f, y1 - y0); }
    bool inside(const Box& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
};

Box box_of(const UiQuad& q) { return {q.v[0].x, q.v[0].y, q.v[2].x, q.v[2].y}; }

Box overlap(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Where a shape is surely painted with alpha 1: its rectangle less the corner radius and the soft edge
// (the distance to its edge is at least both there), and half a pixel for rounding. Empty otherwise.
Box solid_inside(const UiQuad& q) {
    const UiVertex& c = q.v[0];
    const bool solid = q.texture == 0 && c.kind < 0.5f && c.fill < 0.5f && c.a >= 1.0f && c.soft > 0.0f;
    if (!solid) return {0, 0, 0, 0};
    const float inset = std::max(c.radius, c.soft * 0.5f) + 0.5f;
    const Box b = box_of(q);
    return {b.x0 + inset, b.y0 + inset, b.x1 - inset, b.y1 - inset};
}

// The part of `q` over `part` (inside its box): every attribute is affine across the quad.
UiQuad piece(const UiQuad& q, const Box& part) {
    const Box b = box_of(q);
    UiQuad p = q;
    const float xs[4] = {part.x0, part.x1, part.x1, part.x0};
    const float ys[4] = {part.y0, part.y0, part.y1, part.y1};
    const UiVertex &bl = q.v[0], &br = q.v[1], &tl = q.v[3];
    for (int i = 0; i < 4; ++i) {
        const float t = (xs[i] - b.x0) / (b.x1 - b.x0), s = (ys[i] - b.y0) / (b.y1 - b.y0);
        UiVertex& v = p.v[i];
        v.x = xs[i];
        v.y = ys[i];
        v.u = bl.u + (br.u - bl.u) * t;
        v.lx = bl.lx + (br.lx - bl.lx) * t;
        v.v = bl.v + (tl.v - bl.v) * s;
        v.ly = bl.ly + (tl.ly - bl.ly) * s;
    }
    return p;
}

// Worth cutting: most of the covered pixels of a large quad (small ones cost little to shade).
constexpr float kCutArea = 1024.0f;

} // namespace

void hide_covered(std::vector<UiQuad>& quads) {
    std::vector<Box> covers; // solid insides of the quads drawn after the one looked at
    std::vector<std::vector<UiQuad>> kept(quads.size());
    for (std::size_t i = quads.size(); i-- > 0;) {
        const UiQuad& q = quads[i];
        const Box b = box_of(q);
        const Box* best = nullptr;
        float best_area = 0.0f;
        bool hidden = false;
        for (const Box& c : covers) {
            if (b.inside(c)) {
                hidden = true;
                break;
            }
            const float a = overlap(b, c).area();
            if (a > best_area) best_area = a, best = &c;
        }
        if (!hidden) {
            if (best && best_area >= kCutArea && b.area() > 0.0f) {
                // Up to four pieces around the covered part: below, above, then left and right of it.
                const Box o = overlap(b, *best);
                const Box parts[4] = {{b.x0, b.y0, b.x1, o.y0}, {b.x0, o.y1, b.x1, b.y1}, {b.x0, o.y0, o.x0, o.y1},
                                      {o.x1, o.y0, b.x1, o.y1}};
                for (const Box& p : parts)
                    if (p.area() > 0.0f) kept[i].push_back(piece(q, p));
            } else {
                kept[i].push_back(q);
            }
        }
        const Box inside = solid_inside(q);
        if (!hidden && inside.area() >= kCutArea) covers.push_back(inside);
    }
    std::vector<UiQuad> out;
    out.reserve(quads.size());
    for (auto& k : kept) out.insert(out.end(), k.begin(), k.end());
    quads = std::move(out);
}

} // namespace render
