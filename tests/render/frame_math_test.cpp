// The renderer's camera matrix against the engine's own world_to_screen, and the UI pixel projection.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "platform/headless/headless_app.h"
#include "render/frame_math.h"

namespace {
using engine::Vec3;
using engine::Vec4;

struct CameraCase {
    const char* name;
    Vec3 pos, euler;
    bool ortho;
    float size_or_fov;
    glm::ivec2 screen;
};
// Test names show the case by its name and screen (not its bytes, which change from one listing to the next).
void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.name << " at " << c.screen.x << "x" << c.screen.y; }

class CameraMatrix : public ::testing::TestWithParam<CameraCase> {};

// Taps are turned into rays with the engine's own maths; the picture must put every point at the very
// pixel world_to_screen gives, or a tap would miss what it was aimed at.
TEST_P(CameraMatrix, AgreesWithWorldToScreen) {
    const CameraCase c = GetParam();
    platform::HeadlessApp app(
        [] {
            engine::BuildTable t;
            t.add(0, "Stage", [](engine::Scene&) {});
            return t;
        }(),
        nullptr, c.screen);
    app.engine().scenes().load_now(0);
    auto& o = app.engine().scenes().active_scene()->create("Main Camera");
    o.transform().local_position = c.pos;
    o.transform().set_local_euler_angles(c.euler);
    auto& cam = o.add_component<engine::Camera>();
    cam.orthographic = c.ortho;
    if (c.ortho) cam.orthographic_size = c.size_or_fov;
    else cam.field_of_view = c.size_or_fov;
    const engine::Mat4 vp = render::camera_view_projection(cam, c.screen);
    for (Vec3 p : {Vec3(0.0f), Vec3(2.5f, 0.3f, -1.0f), Vec3(-3.0f, -0.2f, 4.0f), Vec3(1.0f, 2.0f, 3.0f)}) {
        Vec3 want = cam.world_to_screen(p);
        Vec3 got = render::clip_to_screen(vp * Vec4(p, 1.0f), c.screen);
        EXPECT_NEAR(got.x, want.x, 0.01f) << c.name;
        EXPECT_NEAR(got.y, want.y, 0.01f) << c.name;
        EXPECT_GT(got.z, 0.0f) << c.name << ": in front of the camera, so inside the depth range";
        EXPECT_LT(got.z, 1.0f) << c.name;
    }
    // Nearer points get smaller depths, so the depth test keeps what is in front.
    Vec3 fwd = cam.transform().forward();
    Vec3 a = render::clip_to_screen(vp * Vec4(c.pos + fwd * 5.0f, 1.0f), c.screen);
    Vec3 b = render::clip_to_screen(vp * Vec4(c.pos + fwd * 9.0f, 1.0f), c.screen);
    EXPECT_LT(a.z, b.z) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraMatrix,
                         ::testing::Values(CameraCase{"game_portrait", {0, 10.39f, -6}, {60, 0, 0}, true, 5.4f, {540, 960}},
                                           CameraCase{"game_landscape", {0, 10.39f, -6}, {60, 0, 0}, true, 1.7f, {960, 540}},
                                           CameraCase{"yawed", {2, 6, -4}, {35, 30, 0}, true, 4.0f, {1080, 1920}},
                                           CameraCase{"rolled_perspective", {0, 5, -8}, {30, -10, 15}, false, 50.0f, {720, 1280}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PixelProjection, MapsTheScreenCornersToClipCorners) {
    engine::Mat4 m = render::pixel_projection({800, 600});
    Vec4 lo = m * Vec4(0, 0, 0, 1), hi = m * Vec4(800, 600, 0, 1);
    EXPECT_FLOAT_EQ(lo.x, -1.0f);
    EXPECT_FLOAT_EQ(lo.y, -1.0f);
    EXPECT_FLOAT_EQ(hi.x, 1.0f);
    EXPECT_FLOAT_EQ(hi.y, 1.0f);
}

} // namespace
