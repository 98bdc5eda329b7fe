// Culling of UI quads that later opaque shapes hide: what is dropped, what is cut and what must stay.
#include <gtest/gtest.h>

#include <vector>

#include "render/ui_quads.h"

namespace {
using render::UiQuad;
using render::UiVertex;

// A quad as the renderer makes it: corners bottom-left first, local position from the centre, texture
// coordinates across it.
UiQuad quad(float x, float y, float w, float h, float alpha, float radius = 0.0f, float soft = 1.0f,
            std::uint32_t texture = 0, float kind = 0.0f, float fill = 0.0f) {
    UiQuad q;
    q.texture = texture;
    const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
    const float us[4] = {0, 1, 1, 0}, vs[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i)
        q.v[i] = {xs[i], ys[i], us[i], vs[i], xs[i] - (x + w / 2), ys[i] - (y + h / 2), 0.2f, 0.4f, 0.6f, alpha,
                  w / 2, h / 2, radius, kind, fill, 0.5f, soft, 0.0f};
    return q;
}

float area(const UiQuad& q) { return (q.v[2].x - q.v[0].x) * (q.v[2].y - q.v[0].y); }

TEST(HideCovered, OnlyALaterSolidShapeHidesWhatLiesUnderItsInside) {
    const UiQuad under = quad(120, 120, 30, 30, 0.5f); // too small to be worth cutting: hidden or kept whole
    struct Case {
        const char* name;
        UiQuad cover;
        bool hides;
    };
    const std::vector<Case> cases = {
        {"opaque square panel", quad(100, 100, 200, 200, 1.0f), true},
        {"opaque rounded panel whose inside reaches it", quad(100, 100, 200, 200, 1.0f, 15.0f), true},
        {"the corner of a rounded panel", quad(100, 100, 200, 200, 1.0f, 30.0f), false},
        {"a soft edge wider than its distance to the edge", quad(100, 100, 200, 200, 1.0f, 0.0f, 50.0f), false},
        {"translucent panel", quad(100, 100, 200, 200, 0.99f), false},
        {"a panel shown in part (fill)", quad(100, 100, 200, 200, 1.0f, 0.0f, 1.0f, 0, 0.0f, 1.0f), false},
        {"a picture", quad(100, 100, 200, 200, 1.0f, 0.0f, 1.0f, 7, 1.0f), false},
    };
    for (const Case& c : cases) {
        std::vector<UiQuad> quads = {under, c.cover};
        render::hide_covered(quads);
        EXPECT_EQ(quads.size(), c.hides ? 1u : 2u) << c.name;
        EXPECT_EQ(quads.back().v[0].x, c.cover.v[0].x) << c.name << ": the cover itself stays, on top";
    }
    // Drawn after the panel, it lies on top: nothing hides it.
    std::vector<UiQuad> on_top = {quad(100, 100, 200, 200, 1.0f), under};
    render::hide_covered(on_top);
    EXPECT_EQ(on_top.size(), 2u);
}

// A large quad half under a solid panel keeps exactly the parts outside the panel's inside, each with the
// local position and texture coordinates the whole quad had there; the order of drawing is kept.
TEST(HideCovered, AQuadHalfUnderASolidPanelIsCutToThePartsOutsideIt) {
    const UiQuad scrim = quad(0, 0, 400, 600, 0.6f);
    const UiQuad later = quad(350, 550, 30, 30, 0.3f);
    std::vector<UiQuad> quads = {scrim, quad(100, 150, 200, 300, 1.0f, 10.0f), later};
    render::hide_covered(quads);
    ASSERT_GE(quads.size(), 4u);
    EXPECT_EQ(quads.back().v[0].x, later.v[0].x);
    EXPECT_EQ(quads[quads.size() - 2].v[0].x, 100.0f) << "the panel stays whole, after the pieces";
    const std::vector<UiQuad> pieces(quads.begin(), quads.end() - 2);
    float kept = 0.0f;
    for (const UiQuad& p : pieces) {
        kept += area(p);
        for (const UiVertex& v : p.v) {
            EXPECT_FLOAT_EQ(v.lx, v.x - 200.0f);
            EXPECT_FLOAT_EQ(v.ly, v.y - 300.0f);
            EXPECT_FLOAT_EQ(v.u, v.x / 400.0f);
            EXPECT_FLOAT_EQ(v.v, 1.0f - v.y / 600.0f);
            EXPECT_EQ(v.a, 0.6f);
            EXPECT_EQ(v.hw, 200.0f) << "the shape keeps its own size";
        }
        // No piece reaches into the panel's inside (its box less the radius and half a pixel).
        const bool apart = p.v[2].x <= 110.5f || p.v[0].x >= 289.5f || p.v[2].y <= 160.5f || p.v[0].y >= 439.5f;
        EXPECT_TRUE(apart) << p.v[0].x << "," << p.v[0].y << " to " << p.v[2].x << "," << p.v[2].y;
    }
    EXPECT_FLOAT_EQ(kept, 400.0f * 600.0f - 179.0f * 279.0f) << "the pieces and the hidden part tile the quad";
}

} // namespace
