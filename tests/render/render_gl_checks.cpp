// The GLES2 renderer in a real context under a private Xvfb: where models land on screen, culling, UI
// fills, text, and a gallery of every piece model kept as a picture for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "engine/camera.h"
#include "engine/mesh.h"
#include "engine/sprite.h"
#include "engine/ui.h"
#include "game/rules/solver.h"
#include "game/level/level_manager.h"
#include "game/play/quarter_model.h"
#include "game/scenes/mesh_library.h"
#include "game/scenes/meshes.h"
#include "game/scenes/sprites.h"
#include "platform/headless/headless_app.h"
#include "platform/sdl/sdl_platform.h"
#include "render/renderer.h"
#include "render/scene_view.h"
#include "tools/lab_drive.h"
#include "tools/lab_session.h"
#include "x_harness.h"

namespace {
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

constexpr int kCube = 900;
constexpr int kFacing = 901;
constexpr int kAway = 902;
constexpr Vec4 kBackground{0.0f, 0.0f, 1.0f, 1.0f};
// The tints the gameplay scene gives bread and the eight looks, so the gallery shows them as played.
constexpr Vec4 kTints[1 + game::mesh::kLookCount] = {
    {0.93f, 0.76f, 0.48f, 1}, {0.86f, 0.18f, 0.15f, 1}, {0.98f, 0.80f, 0.20f, 1}, {0.40f, 0.75f, 0.25f, 1},
    {0.93f, 0.58f, 0.62f, 1}, {0.30f, 0.60f, 0.35f, 1}, {0.98f, 0.96f, 0.88f, 1}, {0.85f, 0.78f, 0.90f, 1},
    {0.70f, 0.30f, 0.22f, 1},
};

// A cube of half-size `h` in one flat colour, wound as the art builders wind: cross(b - a, c - a) points out.
engine::MeshData cube(float h) {
    engine::MeshData m;
    const Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& f : n) {
        Vec3 u = std::abs(f.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        Vec3 v = glm::cross(f, u);
        auto base = static_cast<std::uint16_t>(m.positions.size());
        for (Vec2 c : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
            m.positions.push_back((f + u * c.x + v * c.y) * h);
            m.normals.push_back(f);
            m.colours.push_back({1, 1, 1, 1});
        }
        // u x v = f, so (0, 1, 2) runs counter-clockwise seen from outside.
        m.indices.insert(m.indices.end(), {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2), base,
                                           static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3)});
    }
    return m;
}

// A square in the z = 0 plane whose outward side faces -z (towards a camera at -z) or +z.
engine::MeshData square(bool faces_minus_z) {
    engine::MeshData m;
    m.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    Vec3 n(0, 0, faces_minus_z ? -1.0f : 1.0f);
    m.normals.assign(4, n);
    m.colours.assign(4, {1, 1, 1, 1});
    // (1,0,0) x (1,1,0) = +z: this order faces +z; reversed it faces -z.
    if (faces_minus_z) m.indices = {0, 2, 1, 0, 3, 2};
    else m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

class GlRender : public ::testing::Test {
protected:
    static constexpr int kW = 360, kH = 640;
    platform::WindowOptions::Api api_ = platform::WindowOptions::Api::Es;

    void SetUp() override {
        if (!e2e::find_program("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        std::string error;
        ASSERT_TRUE(x_.start(kW + 40, kH + 40, &error)) << error;
        setenv("DISPLAY", x_.display().c_str(), 1);
        platform::WindowOptions w;
        w.width = kW;
        w.height = kH;
        w.msaa = 0;
        w.api = api_;
        ASSERT_TRUE(window_.open(w, &error)) << error;
        ASSERT_TRUE(renderer_.init(platform::SdlPlatform::gl_loader(), window_.gl_es(), &error)) << error;
        ASSERT_TRUE(renderer_.load_font("", &error)) << error;
        screen_ = window_.screen_size();
        app_ = std::make_unique<platform::HeadlessApp>(
            [] {
                engine::BuildTable t;
                t.add(0, "Stage", [](engine::Scene&) {});
                return t;
            }(),
            nullptr, screen_);
        app_->engine().scenes().load_now(0);
        auto& meshes = engine::MeshRegistry::global();
        meshes.set(kCube, cube(0.25f));
        meshes.set(kFacing, square(true));
        meshes.set(kAway, square(false));
    }
    void TearDown() override {
        app_.reset();
        renderer_.release();
        window_.close();
    }

    engine::Scene& scene() { return *app_->engine().scenes().active_scene(); }
    engine::Camera& camera(Vec3 pos, Vec3 euler, bool ortho, float size_or_fov) {
        auto& o = scene().create("Main Camera");
        o.tag = "MainCamera";
        o.transform().local_position = pos;
        o.transform().set_local_euler_angles(euler);
        auto& c = o.add_component<engine::Camera>();
        c.orthographic = ortho;
        if (ortho) c.orthographic_size = size_or_fov;
        else c.field_of_view = size_or_fov;
        c.background = kBackground;
        return c;
    }
    engine::GameObject& model(int mesh, Vec3 at, Vec4 colour = {1, 0, 0, 1}) {
        auto& o = scene().create("Model");
        o.visual = {mesh, colour};
        o.transform().local_position = at;
        return o;
    }
    // Every piece, the right way up and turned over, in two columns under a board's camera (`spots`: where each lies).
    engine::Camera& piece_gallery(std::vector<Vec3>& spots) {
        auto& cam = camera({0.0f, 10.39f, -6.0f}, {60, 0, 0}, true, 4.7f);
        cam.background = {0.55f, 0.36f, 0.22f, 1};
        for (int i = 0; i <= game::mesh::kLookCount; ++i) {
            const int mesh = i == 0 ? game::mesh::BreadQuarter : game::mesh::IngredientQuarter + i - 1;
            for (int flipped = 0; flipped < 2; ++flipped) {
                Vec3 at(-1.2f + 2.4f * static_cast<float>(flipped), 0.0f, 4.6f - 1.15f * static_cast<float>(i));
                auto& piece = scene().create("Piece");
                piece.transform().local_position = at;
                if (flipped) piece.transform().set_local_euler_angles({0, 0, 180});
                for (int q = 0; q < 4; ++q) {
                    auto& quarter = scene().create("Quarter", &piece);
                    quarter.visual = {mesh, kTints[i]};
                    quarter.transform().set_local_euler_angles({0, 90.0f * static_cast<float>(q), 0});
                }
                spots.push_back(at);
            }
        }
        return cam;
    }
    // Draws one frame and reads it back (rows bottom first, as the engine counts y).
    std::vector<std::uint8_t> draw() {
        render::SceneView v = render::collect_view(app_->engine());
        renderer_.draw(v);
        renderer_.finish();
        return renderer_.read_pixels(screen_);
    }
    const std::uint8_t* px(const std::vector<std::uint8_t>& img, Vec2 p) const {
        int x = std::clamp(static_cast<int>(p.x), 0, screen_.x - 1), y = std::clamp(static_cast<int>(p.y), 0, screen_.y - 1);
        return &img[(static_cast<std::size_t>(y) * screen_.x + x) * 4];
    }
    static bool reddish(const std::uint8_t* p) { return p[0] > 60 && p[0] > 2 * p[1] && p[0] > 2 * p[2]; }
    static bool background(const std::uint8_t* p) { return p[0] < 10 && p[1] < 10 && p[2] > 245; }
    void save(const std::vector<std::uint8_t>& img, const std::string& name, glm::ivec2 size = {0, 0}) {
        if (size.x == 0) size = screen_;
        std::filesystem::create_directories(SNACK_E2E_ARTEFACTS);
        std::vector<std::uint8_t> flipped(img.size());
        const std::size_t row = static_cast<std::size_t>(size.x) * 4;
        for (int y = 0; y < size.y; ++y)
            std::copy_n(&img[static_cast<std::size_t>(y) * row], row, &flipped[static_cast<std::size_t>(size.y - 1 - y) * row]);
        stbi_write_png((std::string(SNACK_E2E_ARTEFACTS) + "/" + name).c_str(), size.x, size.y, 4, flipped.data(),
                       static_cast<int>(row));
    }

    e2e::Xvfb x_;
    platform::SdlPlatform window_;
    render::Renderer renderer_;
    std::unique_ptr<platform::HeadlessApp> app_;
    glm::ivec2 screen_{0};
};

struct CameraCase {
    const char* name;
    Vec3 pos, euler;
    bool ortho;
    float size;
};
// Test names show the case by its name (not its bytes, which change from one listing to the next).
void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.name << (c.ortho ? " orthographic" : " perspective"); }

class GlProjection : public GlRender, public ::testing::WithParamInterface<CameraCase> {};

// Cubes off-centre in every direction land exactly where world_to_screen says, so taps meet what is drawn
// (a mirrored or shifted picture fails at once).
TEST_P(GlProjection, ModelsLandWhereWorldToScreenSays) {
    const CameraCase c = GetParam();
    auto& cam = camera(c.pos, c.euler, c.ortho, c.size);
    const Vec3 spots[] = {{-1.6f, 0.0f, 1.5f}, {1.2f, 0.0f, -0.8f}, {0.4f, 0.0f, 2.6f}, {-0.9f, 0.0f, -2.0f}};
    for (Vec3 s : spots) model(kCube, s);
    const auto img = draw();
    for (Vec3 s : spots) {
        Vec3 centre = cam.world_to_screen(s);
        EXPECT_TRUE(reddish(px(img, {centre.x, centre.y}))) << c.name << ": no cube drawn at " << centre.x << "," << centre.y;
        // Just past the cube's own extent along the screen's x there is background again.
        Vec3 right_edge = cam.world_to_screen(s + cam.transform().right() * 0.25f * 1.8f);
        Vec3 beyond = cam.world_to_screen(s + cam.transform().right() * 0.25f * 3.0f);
        EXPECT_TRUE(reddish(px(img, {(centre.x + right_edge.x) * 0.5f, centre.y}))) << c.name;
        EXPECT_TRUE(background(px(img, {beyond.x, beyond.y}))) << c.name << ": cube wider than it should be";
    }
}

INSTANTIATE_TEST_SUITE_P(Cameras, GlProjection,
                         ::testing::Values(CameraCase{"game_view", {0.0f, 10.39f, -6.0f}, {60, 0, 0}, true, 3.2f},
                                           CameraCase{"turned_ortho", {3.0f, 8.0f, -5.0f}, {50, -25, 0}, true, 3.5f},
                                           CameraCase{"perspective", {0.0f, 9.0f, -7.0f}, {52, 10, 0}, false, 45.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

// The desktop GL 2.1 fallback runs the same shaders (as GLSL 1.20) and draws the same picture.
class GlDesktopFallback : public GlRender {
protected:
    void SetUp() override {
        api_ = platform::WindowOptions::Api::Desktop;
        GlRender::SetUp();
    }
};

TEST_F(GlDesktopFallback, DrawsModelsAndText) {
    ASSERT_FALSE(window_.gl_es());
    auto& cam = camera({0.0f, 10.39f, -6.0f}, {60, 0, 0}, true, 3.2f);
    model(kCube, {1.0f, 0.0f, 1.0f});
    auto& canvas = scene().create("Canvas");
    canvas.add_component<engine::UiRect>().set_stretch();
    canvas.add_component<engine::Canvas>();
    auto& label = scene().create("Label", &canvas);
    label.add_component<engine::UiRect>().set_box(0.5f, 0.15f, 900, 200);
    label.add_component<engine::Text>().text = "Desktop GL";
    const auto img = draw();
    Vec3 p = cam.world_to_screen({1.0f, 0.0f, 1.0f});
    EXPECT_TRUE(reddish(px(img, {p.x, p.y})));
    int lit = 0;
    for (int x = 0; x < screen_.x; ++x) lit += px(img, {static_cast<float>(x), screen_.y * 0.15f})[1] > 200;
    EXPECT_GT(lit, 10) << "no text on the desktop GL path";
}

// A drawing buffer of half the screen each way (the browser's while frames are over budget) holds the same
// picture with a quarter of the pixels: models and UI where they are at full size, halved, so taps still meet them.
TEST_F(GlRender, AHalfSizeDrawingBufferHoldsTheSamePictureHalved) {
    camera({0.0f, 10.39f, -6.0f}, {60, 0, 0}, true, 3.2f);
    for (Vec3 s : {Vec3(-1.6f, 0.0f, 1.5f), Vec3(1.2f, 0.0f, -0.8f), Vec3(0.4f, 0.0f, 2.6f)}) model(kCube, s);
    auto& canvas = scene().create("Canvas");
    canvas.add_component<engine::UiRect>().set_stretch();
    canvas.add_component<engine::Canvas>();
    auto& bar = scene().create("Bar", &canvas);
    bar.add_component<engine::UiRect>().set_box(0.3f, 0.2f, 200, 90);
    bar.add_component<engine::Image>().colour = {1, 0, 0, 1};
    const auto full = draw();
    const glm::ivec2 half = screen_ / 2;
    renderer_.draw(render::collect_view(app_->engine()), half);
    renderer_.finish();
    const auto small = renderer_.read_pixels(half);
    int compared = 0, red = 0, differ = 0;
    for (int y = 0; y < half.y; y += 2)
        for (int x = 0; x < half.x; x += 2) {
            const bool a = reddish(px(full, {2.0f * x + 1.0f, 2.0f * y + 1.0f}));
            const bool b = reddish(&small[(static_cast<std::size_t>(y) * half.x + x) * 4]);
            ++compared;
            red += a;
            differ += a != b;
        }
    EXPECT_GT(red, compared / 100) << "the picture shows the cubes and the bar";
    // Only along the edges may a pixel of the halved picture fall on the other side.
    EXPECT_LT(differ, red / 10) << differ << " of " << compared << " pixels differ";
}

// The winding rule of the art builders and the renderer's culling agree: the face towards the camera draws,
// the one turned away does not.
TEST_F(GlRender, FacesTowardsTheCameraDrawAndBackFacesAreCulled) {
    auto& cam = camera({0, 0, -10}, {0, 0, 0}, true, 3.0f);
    model(kFacing, {-1.5f, 0, 0});
    model(kAway, {1.5f, 0, 0});
    const auto img = draw();
    Vec3 a = cam.world_to_screen({-1.5f, 0, 0}), b = cam.world_to_screen({1.5f, 0, 0});
    EXPECT_TRUE(reddish(px(img, {a.x, a.y}))) << "a face towards the camera was culled";
    EXPECT_TRUE(background(px(img, {b.x, b.y}))) << "a face turned away was drawn";
}

// fill_amount: Horizontal shows the left part, Radial a clockwise sector from twelve o'clock.
TEST_F(GlRender, FillAmountsClipImages) {
    auto& canvas = scene().create("Canvas");
    canvas.add_component<engine::UiRect>().set_stretch();
    canvas.add_component<engine::Canvas>();
    auto image = [&](float x, float y, engine::Image::Fill fill, float amount) -> engine::ScreenRect {
        auto& o = scene().create("Bar", &canvas);
        auto& r = o.add_component<engine::UiRect>();
        r.anchor_min = r.anchor_max = Vec2(0.0f);
        r.offset_min = {x, y};
        r.offset_max = {x + 160.0f, y + 160.0f};
        auto& img = o.add_component<engine::Image>();
        img.colour = {1, 0, 0, 1};
        img.sprite = game::sprite::None;
        img.fill = fill;
        img.fill_amount = amount;
        return r.rect();
    };
    engine::ScreenRect h = image(20, 420, engine::Image::Fill::Horizontal, 0.5f);
    engine::ScreenRect q = image(20, 100, engine::Image::Fill::Radial, 0.25f);
    engine::ScreenRect t = image(190, 100, engine::Image::Fill::Radial, 0.75f);
    const auto img = draw();
    auto at = [&](engine::ScreenRect r, float fx, float fy) { return px(img, {r.x + r.w * fx, r.y + r.h * fy}); };
    EXPECT_TRUE(reddish(at(h, 0.25f, 0.5f)));
    EXPECT_FALSE(reddish(at(h, 0.75f, 0.5f))) << "a half-filled bar shows its right half";
    EXPECT_TRUE(reddish(at(q, 0.75f, 0.75f))) << "a quarter sector lies top right";
    for (auto [fx, fy] : {std::pair{0.25f, 0.75f}, {0.25f, 0.25f}, {0.75f, 0.25f}})
        EXPECT_FALSE(reddish(at(q, fx, fy))) << "sector drawn outside its quarter at " << fx << "," << fy;
    // Past half a turn: three quarters, clockwise from twelve o'clock, leave the top left quarter out.
    for (auto [fx, fy] : {std::pair{0.75f, 0.75f}, {0.75f, 0.25f}, {0.25f, 0.25f}})
        EXPECT_TRUE(reddish(at(t, fx, fy))) << "three-quarter sector missing at " << fx << "," << fy;
    EXPECT_FALSE(reddish(at(t, 0.25f, 0.75f))) << "three-quarter sector drawn in its last quarter";
}

// What an opaque panel or button face hides is left out of the drawing, and the first picture is drawn by
// another program than the later ones; the picture stays the same, byte for byte: a dimmed menu of
// buttons, icons and text with a panel over half of it, its own buttons on it.
TEST_F(GlRender, LeavingOutWhatOpaqueShapesHideKeepsThePicture) {
    engine::SpriteRegistry::global().set(game::sprite::Star, game::art::make_icon(game::sprite::Star, 128));
    render::SceneView v;
    v.screen = screen_;
    v.ui_scale = 0.5f;
    v.has_camera = true;
    v.background = {0.98f, 0.91f, 0.78f, 1.0f};
    auto item = [&](render::UiItem::Kind kind, engine::ScreenRect r, Vec4 colour) -> render::UiItem& {
        render::UiItem it;
        it.kind = kind;
        it.rect = r;
        it.colour = colour;
        v.ui.push_back(it);
        return v.ui.back();
    };
    auto text = [&](engine::ScreenRect r, const char* words) {
        render::UiItem& t = item(render::UiItem::Kind::Text, r, {1, 1, 1, 1});
        t.text = words;
        t.font_px = 40.0f;
        t.text_rect = r;
    };
    for (int i = 0; i < 4; ++i) {
        const engine::ScreenRect b{40.0f, 60.0f + 140.0f * static_cast<float>(i), 280.0f, 100.0f};
        item(render::UiItem::Kind::Button, b, {0.8f, 0.3f, 0.1f, 1.0f}).sprite = game::sprite::Star;
        text(b, "Play");
    }
    item(render::UiItem::Kind::Sprite, {250, 500, 90, 90}, {1, 1, 1, 1}).sprite = game::sprite::Star;
    item(render::UiItem::Kind::Panel, {30, 560, 300, 40}, {0.2f, 0.6f, 0.3f, 1.0f}); // no fill: see below
    item(render::UiItem::Kind::Panel, {0, 0, static_cast<float>(kW), static_cast<float>(kH)}, render::kScrim).scrim = true;
    item(render::UiItem::Kind::Panel, {20, 150, 320, 380}, {0.45f, 0.28f, 0.16f, 1.0f});
    text({40, 420, 280, 80}, "May we show ads chosen for you?");
    for (float y : {180.0f, 300.0f}) {
        item(render::UiItem::Kind::Button, {70, y, 220, 90}, {0.8f, 0.3f, 0.1f, 1.0f});
        text({70, y, 220, 90}, "No thanks");
    }
    // The first picture comes from the one program for all kinds (a picture with a fill would not: that
    // program leaves fills out), later ones from the split programs: those draw it again, with and
    // without the hidden parts.
    std::vector<std::uint8_t> pictures[3];
    int triangles[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        renderer_.set_hide_covered(i < 2);
        renderer_.draw(v);
        renderer_.finish();
        pictures[i] = renderer_.read_pixels(screen_);
        triangles[i] = renderer_.stats().triangles;
    }
    EXPECT_NE(triangles[1], triangles[2]) << "nothing was left out or cut";
    save(pictures[0], "covered_left_out.png");
    for (int i : {1, 2}) {
        ASSERT_EQ(pictures[0].size(), pictures[i].size());
        std::size_t differ = 0;
        for (std::size_t b = 0; b < pictures[0].size(); ++b) differ += pictures[0][b] != pictures[i][b];
        EXPECT_EQ(differ, 0u) << (i == 1 ? "bytes that differ between the first program and the split ones"
                                         : "bytes that differ when hidden parts are drawn too");
    }
    const std::uint8_t* panel = px(pictures[0], {45, 250});
    EXPECT_NEAR(panel[0], 115, 2) << "the panel is drawn over the dimmed menu";

    // A renderer that asks how its first program went only when it first draws gives that picture too.
    render::Renderer late;
    late.check_programs_late();
    std::string error;
    ASSERT_TRUE(late.init(platform::SdlPlatform::gl_loader(), window_.gl_es(), &error)) << error;
    ASSERT_TRUE(late.load_font("", &error)) << error;
    late.draw(v);
    late.finish();
    EXPECT_TRUE(late.programs_ready(&error)) << error;
    EXPECT_EQ(late.read_pixels(screen_), pictures[0]) << "the first picture of a renderer checking its program late";
    late.release();
}

// Programs for later pictures are asked of GL after the first picture and taken in one a poll once built (here, as
// without the completion status, after kLaterProgramWait): no draw waits for them meanwhile, the first program goes
// on drawing, and a picture that needs one (models, a fill) takes it at once. Every picture is the one a renderer
// that built its programs at once draws.
TEST_F(GlRender, LaterProgramsAreTakenInWithoutWaitingAndKeepThePicture) {
    render::SceneView ui;
    ui.screen = screen_;
    ui.ui_scale = 0.5f;
    ui.background = {0.98f, 0.91f, 0.78f, 1.0f};
    auto item = [&](render::SceneView& v, render::UiItem::Kind kind, engine::ScreenRect r, Vec4 colour) -> render::UiItem& {
        render::UiItem it;
        it.kind = kind;
        it.rect = r;
        it.colour = colour;
        it.text_rect = r;
        v.ui.push_back(it);
        return v.ui.back();
    };
    for (int i = 0; i < 3; ++i) {
        const engine::ScreenRect b{40.0f, 100.0f + 160.0f * static_cast<float>(i), 280.0f, 110.0f};
        item(ui, render::UiItem::Kind::Button, b, {0.8f, 0.3f, 0.1f, 1.0f});
        render::UiItem& t = item(ui, render::UiItem::Kind::Text, b, {1, 1, 1, 1});
        t.text = "Play";
        t.font_px = 40.0f;
    }
    render::SceneView filled = ui;
    item(filled, render::UiItem::Kind::Panel, {30, 580, 300, 40}, {0.2f, 0.6f, 0.3f, 1.0f}).fill_amount = 0.4f;
    camera({0, 0, -10}, {0, 0, 0}, true, 3.0f);
    // A camera over no models, as the menu's: it draws none and needs no program of theirs.
    render::SceneView no_models = render::collect_view(app_->engine());
    no_models.ui = ui.ui;
    ASSERT_TRUE(no_models.has_camera && no_models.meshes.empty());
    model(kCube, {0, 0, 0});
    const render::SceneView models = render::collect_view(app_->engine());
    ASSERT_TRUE(models.has_camera);
    auto picture = [&](render::Renderer& r, const render::SceneView& v) {
        r.draw(v);
        r.finish();
        return r.read_pixels(screen_);
    };
    const std::vector<std::uint8_t> want_ui = picture(renderer_, ui), want_models = picture(renderer_, models),
                                    want_filled = picture(renderer_, filled), want_no_models = picture(renderer_, no_models);

    render::Renderer late;
    late.check_programs_late();
    std::string error;
    ASSERT_TRUE(late.init(platform::SdlPlatform::gl_loader(), window_.gl_es(), &error)) << error;
    ASSERT_TRUE(late.load_font("", &error)) << error;
    EXPECT_EQ(picture(late, ui), want_ui) << "the first picture";
    late.start_split_programs();
    late.start_model_programs();
    EXPECT_EQ(late.programs_building(), 4);
    EXPECT_TRUE(late.poll_programs(10.0));
    EXPECT_EQ(picture(late, ui), want_ui) << "the second picture, by the first program";
    EXPECT_EQ(late.programs_building(), 4) << "a picture the first program can draw waited for a later one";
    EXPECT_EQ(picture(late, no_models), want_no_models) << "a camera over no models";
    EXPECT_EQ(late.programs_building(), 4) << "a camera over no models took the models' programs";
    EXPECT_TRUE(late.poll_programs(10.0 + render::Renderer::kLaterProgramWait * 0.5));
    EXPECT_EQ(late.programs_building(), 4) << "a program was asked about before its wait was over";
    EXPECT_EQ(picture(late, models), want_models) << "models drawn while their programs were building";
    EXPECT_EQ(late.programs_building(), 2) << "the models' programs are taken in when models are drawn";
    EXPECT_TRUE(late.poll_programs(10.0 + render::Renderer::kLaterProgramWait));
    EXPECT_EQ(late.programs_building(), 1) << "one program a poll once its wait is over";
    EXPECT_EQ(picture(late, filled), want_filled) << "a fill, which only the split programs draw";
    EXPECT_EQ(late.programs_building(), 0);
    EXPECT_FALSE(late.poll_programs(20.0));
    EXPECT_EQ(picture(late, ui), want_ui) << "by the split programs";
    late.release();
}

// A board mid-move as played (the table, the cells, a tall stack in the air, the HUD), with an eaten piece
// beside it: whole models have a program of their own, without the bites' loop; the picture is the same,
// byte for byte, as when every model goes through the program for bitten ones.
TEST_F(GlRender, WholeModelsOwnProgramKeepsThePicture) {
    game::art::build_meshes(engine::MeshRegistry::global());
    app_.reset(); // one engine at a time: the session brings its own
    lab::SessionOptions o;
    o.level = 180;
    o.seed = 3;
    o.width = kW;
    o.height = kH;
    lab::Session session(o);
    if (auto lm = game::levelManager::Instance; lm && lm->Tutorial_Panel && lm->Tutorial_Panel->active_self())
        lm->Tutorial_Ok();
    lab::Driver drive(session);
    game::board::Position board = session.position();
    const game::board::SolveResult solved = game::board::solve(board);
    ASSERT_TRUE(solved.solved);
    // The moves up to the one that carries the tallest stack, that one stopped in the air.
    std::size_t tallest = 0, most = 0;
    for (std::size_t i = 0; i < solved.moves.size(); ++i) {
        const int cell = board.find_cell(solved.moves[i].col, solved.moves[i].row);
        const std::size_t carried = board.cells[static_cast<std::size_t>(cell)].stack.size();
        if (carried > most) most = carried, tallest = i;
        game::board::apply(board, cell, solved.moves[i].dir);
    }
    ASSERT_GE(most, 10u);
    for (std::size_t i = 0; i <= tallest; ++i) {
        const game::board::Move& m = solved.moves[i];
        ASSERT_TRUE(drive.swipe(m.col, m.row, game::board::dir_name(m.dir), 80.0f)) << "move " << i;
        session.app().frames(i < tallest ? 240 : 12);
    }
    render::SceneView v = render::collect_view(session.engine());
    ASSERT_TRUE(v.has_camera);
    auto piece = std::find_if(v.meshes.begin(), v.meshes.end(), [](const render::MeshItem& m) { return m.mesh < game::mesh::Plate; });
    ASSERT_NE(piece, v.meshes.end());
    render::MeshItem eaten = *piece;
    eaten.bites = game::QuarterModel::mouthful();
    v.meshes.push_back(eaten);
    std::vector<std::uint8_t> pictures[2];
    for (int i = 0; i < 2; ++i) {
        renderer_.set_whole_models_program(i == 0);
        renderer_.draw(v);
        renderer_.finish();
        pictures[i] = renderer_.read_pixels(screen_);
    }
    renderer_.set_whole_models_program(true);
    save(pictures[0], "board_mid_move.png");
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    std::size_t differ = 0;
    for (std::size_t b = 0; b < pictures[0].size(); ++b) differ += pictures[0][b] != pictures[1][b];
    EXPECT_EQ(differ, 0u) << "bytes that differ between the whole models' program and the bitten one";
    const std::uint8_t* corner = px(pictures[0], {2, 2});
    EXPECT_FALSE(background(corner)) << "the table is not drawn";
}

// Text draws inside its rectangle and nowhere else.
TEST_F(GlRender, TextIsDrawnInsideItsRect) {
    camera({0, 0, -10}, {0, 0, 0}, true, 3.0f); // a plain blue background
    auto& canvas = scene().create("Canvas");
    canvas.add_component<engine::UiRect>().set_stretch();
    canvas.add_component<engine::Canvas>();
    auto& o = scene().create("Label", &canvas);
    auto& r = o.add_component<engine::UiRect>();
    r.set_box(0.5f, 0.5f, 300, 120);
    auto& t = o.add_component<engine::Text>();
    t.text = "Snack Stack";
    t.font_size = 120.0f;
    t.colour = {1, 1, 1, 1};
    const engine::ScreenRect box = r.rect();
    // The atlas with its levels, then as the one level the browser uses: white text on blue either way (the texture
    // holds the field alone: the colour is the text's).
    for (auto kind : {render::Renderer::FontTexture::WithLevels, render::Renderer::FontTexture::OneLevel}) {
        SCOPED_TRACE(kind == render::Renderer::FontTexture::OneLevel ? "one level" : "with levels");
        renderer_.set_font_texture(kind);
        std::string error;
        ASSERT_TRUE(renderer_.load_font("", &error)) << error;
        const auto img = draw();
        int inside = 0, outside = 0;
        for (int y = 0; y < screen_.y; y += 2)
            for (int x = 0; x < screen_.x; x += 2) {
                const std::uint8_t* p = px(img, {static_cast<float>(x), static_cast<float>(y)});
                bool lit = p[0] > 128 && p[1] > 128;
                bool in = box.contains({static_cast<float>(x), static_cast<float>(y)});
                (in ? inside : outside) += lit;
            }
        EXPECT_GT(inside, 50) << "no text drawn";
        EXPECT_EQ(outside, 0) << "text drawn outside its rectangle";
    }
}

// Every piece model, upright and flipped as a jump leaves it, through the game's camera: each one draws,
// and the picture is kept for a person to look at.
// Seen from straight above, a slice with its first quarter eaten: where the eaten wedge meets the quarter
// beside it, the edge must be a rounded notch (moving from row to row, into the neighbour), not the
// straight cut along the wedge's side that hiding a quarter alone leaves.
TEST_F(GlRender, AnEatenQuarterLeavesARoundedNotch) {
    game::art::build_meshes(engine::MeshRegistry::global());
    auto& cam = camera({0.0f, 10.0f, 0.0f}, {90, 0, 0}, true, 0.9f);
    auto& piece = scene().create("Piece");
    for (int q = 0; q < 4; ++q) {
        auto& quarter = scene().create("Quarter", &piece);
        quarter.visual = {game::mesh::BreadQuarter, kTints[0]};
        quarter.visual.bite = game::QuarterModel::mouthful();
        quarter.transform().set_local_euler_angles({0, 90.0f * static_cast<float>(q), 0});
    }
    piece.transform().child(0)->game_object().set_active(false); // the wedge x >= 0, z >= 0
    const auto img = draw();
    save(img, "bitten_slice_top.png");
    const float px_per_unit = static_cast<float>(screen_.y) / (2.0f * 0.9f);
    // Along rows of constant z over the eaten side, from x = -0.4 rightwards: where the slice stops.
    std::vector<float> edge;
    for (float z = 0.08f; z <= 0.4f; z += 0.04f) {
        float found = 1.0f;
        for (float x = -0.4f; x <= 0.3f; x += 0.5f / px_per_unit) {
            Vec3 p = cam.world_to_screen({x, 0.0f, z});
            if (background(px(img, {p.x, p.y}))) {
                found = x;
                break;
            }
        }
        ASSERT_LT(found, 0.3f) << "no eaten part found along z = " << z;
        edge.push_back(found);
    }
    const auto [lo, hi] = std::minmax_element(edge.begin(), edge.end());
    EXPECT_LT(*hi, -0.03f) << "the bite does not reach into the quarter beside the eaten one";
    EXPECT_GT((*hi - *lo) * px_per_unit, 20.0f) << "the bitten edge is a straight line";
    // The other quarters are whole away from the bite: their far corners are still bread.
    for (Vec3 w : {Vec3(-0.3f, 0, -0.3f), Vec3(0.3f, 0, -0.3f), Vec3(-0.3f, 0, 0.05f)}) {
        Vec3 p = cam.world_to_screen(w);
        EXPECT_FALSE(background(px(img, {p.x, p.y}))) << "a piece left uneaten is missing at " << w.x << "," << w.z;
    }
}

// The pieces' lower-detail models are drawn only in a drawing buffer below full size: at full size the picture is the
// one without them, byte for byte; at half size it has at most 55 % of the triangles and looks as the full models do
// at that size, every piece and its decals where they were (few pixels differ, none by much, away from the edges).
TEST_F(GlRender, LowerDetailModelsOnlyBelowFullSize) {
    auto& meshes = engine::MeshRegistry::global();
    game::art::build_meshes(meshes);
    for (int id : game::art::mesh_ids())
        if (id != game::mesh::Crumbs) meshes.set(id + game::mesh::kLowerDetail, game::art::make_mesh(id + game::mesh::kLowerDetail));
    std::vector<Vec3> spots;
    piece_gallery(spots);
    model(game::mesh::Cell, {0.0f, -0.3f, 5.8f}, {0.9f, 0.85f, 0.8f, 1.0f});
    const render::SceneView v = render::collect_view(app_->engine());
    const glm::ivec2 half = screen_ / 2;
    auto picture = [&](int offset, glm::ivec2 size, int& triangles) {
        renderer_.set_lower_detail_offset(offset);
        renderer_.draw(v, size);
        renderer_.finish();
        triangles = renderer_.stats().triangles;
        return renderer_.read_pixels(size);
    };
    int full_tris = 0, full_lower_tris = 0, half_tris = 0, half_lower_tris = 0;
    const auto full = picture(0, screen_, full_tris);
    EXPECT_EQ(picture(game::mesh::kLowerDetail, screen_, full_lower_tris), full) << "at full size";
    EXPECT_EQ(full_lower_tris, full_tris);
    const auto halved = picture(0, half, half_tris);
    const auto lower = picture(game::mesh::kLowerDetail, half, half_lower_tris);
    renderer_.set_lower_detail_offset(0);
    save(halved, "pieces_half_size.png", half);
    save(lower, "pieces_half_size_lower_detail.png", half);
    EXPECT_LE(half_lower_tris, full_tris * 55 / 100) << half_lower_tris << " of " << full_tris << " triangles";
    std::size_t differ = 0, far_off = 0, shown = 0;
    for (std::size_t p = 0; p < halved.size(); p += 4) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(halved[p + k] - lower[p + k]));
        differ += d > 24;
        far_off += d > 96;
        shown += halved[p] != lower[p] || halved[p] > 0;
    }
    const std::size_t pixels = halved.size() / 4;
    EXPECT_LT(differ, pixels / 25) << differ << " of " << pixels << " pixels differ by more than 24 of 255";
    EXPECT_LT(far_off, pixels / 200) << far_off << " of " << pixels << " pixels differ by more than 96 of 255";
    std::printf("lower detail at half size: %d of %d triangles; %zu of %zu pixels differ by more than 24, %zu by more than 96\n",
                half_lower_tris, half_tris, differ, pixels, far_off);
}

TEST_F(GlRender, GalleryOfPieces) {
    game::art::build_meshes(engine::MeshRegistry::global());
    std::vector<Vec3> spots;
    const engine::Camera& cam = piece_gallery(spots);
    const auto img = draw();
    save(img, "gallery_pieces.png");
    const std::uint8_t* table = px(img, {2, 2});
    for (Vec3 s : spots) {
        Vec3 p = cam.world_to_screen(s + Vec3(0.3f, 0, 0.3f)); // inside a quarter, clear of the gaps some looks have
        const std::uint8_t* c = px(img, {p.x, p.y});
        int diff = std::abs(c[0] - table[0]) + std::abs(c[1] - table[1]) + std::abs(c[2] - table[2]);
        EXPECT_GT(diff, 40) << "nothing drawn at a piece at " << s.x << "," << s.z;
    }
}

} // namespace
