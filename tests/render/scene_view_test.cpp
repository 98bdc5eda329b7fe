// What the renderer reads from a scene: draw order, rectangles, what is left out, pressed buttons, and the
// picture's signature the desktop loop uses to skip unchanged frames.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/particles.h"
#include "engine/ui.h"
#include "platform/headless/headless_app.h"
#include "render/scene_view.h"

namespace {
using engine::GameObject;
using engine::Vec2;
using render::UiItem;

struct View : ::testing::Test {
    platform::HeadlessApp app{[] {
                                  engine::BuildTable t;
                                  t.add(0, "Stage", [](engine::Scene&) {});
                                  return t;
                              }(),
                              nullptr, glm::ivec2{1080, 1920}};
    void SetUp() override { app.engine().scenes().load_now(0); }
    engine::Scene& scene() { return *app.engine().scenes().active_scene(); }
    GameObject& canvas(const std::string& name, int order) {
        auto& c = scene().create(name);
        c.add_component<engine::UiRect>().set_stretch();
        c.add_component<engine::Canvas>().sort_order = order;
        return c;
    }
    GameObject& image(const std::string& name, GameObject& parent, float ax, float ay, int sprite = 0) {
        auto& o = scene().create(name, &parent);
        o.add_component<engine::UiRect>().set_box(ax, ay, 200, 100);
        auto& img = o.add_component<engine::Image>();
        img.sprite = sprite;
        return o;
    }
    render::SceneView view() { return render::collect_view(app.engine()); }
};

TEST_F(View, CanvasesDrawInSortOrderAndChildrenAfterParents) {
    auto& top = canvas("Top", 5);
    auto& bottom = canvas("Bottom", -1);
    auto& a = image("A", top, 0.2f, 0.2f);
    image("A1", a, 0.5f, 0.5f);
    image("B", bottom, 0.8f, 0.8f);
    auto v = view();
    ASSERT_EQ(v.ui.size(), 3u);
    // Bottom canvas first; within a canvas a parent is under its children.
    EXPECT_FLOAT_EQ(v.ui[0].rect.x, bottom.transform().child(0)->game_object().get_component<engine::UiRect>()->rect().x);
    EXPECT_FLOAT_EQ(v.ui[1].rect.x, a.get_component<engine::UiRect>()->rect().x);
    for (const UiItem& it : v.ui) EXPECT_EQ(it.kind, UiItem::Kind::Panel);
}

TEST_F(View, HiddenAndClearThingsAreLeftOut) {
    auto& c = canvas("Canvas", 0);
    image("Shown", c, 0.5f, 0.5f);
    image("Off", c, 0.5f, 0.5f).set_active(false);
    image("Clear", c, 0.5f, 0.5f).get_component<engine::Image>()->colour.w = 0.0f;
    image("Disabled", c, 0.5f, 0.5f).get_component<engine::Image>()->set_enabled(false);
    auto& model = scene().create("Model");
    model.visual = {5, {1, 1, 1, 1}};
    EXPECT_EQ(view().ui.size(), 1u);
    EXPECT_TRUE(view().meshes.empty()) << "without a camera nothing 3D is drawn";
    auto& cam = scene().create("Main Camera");
    cam.tag = "MainCamera";
    cam.add_component<engine::Camera>();
    EXPECT_EQ(view().meshes.size(), 1u);
    model.set_active(false);
    EXPECT_TRUE(view().meshes.empty());
}

TEST_F(View, ButtonsShowPressedWhileThePointerIsHeldOnThem) {
    auto& c = canvas("Canvas", 0);
    auto& b = image("Button", c, 0.5f, 0.5f);
    b.add_component<engine::Button>();
    auto& caption = scene().create("Caption", &b);
    caption.add_component<engine::UiRect>().set_stretch();
    caption.add_component<engine::Text>().text = "Go";
    b.get_component<engine::Image>()->sprite = 3;
    const engine::ScreenRect r = b.get_component<engine::UiRect>()->rect();
    app.platform().press({r.x + r.w / 2, r.y + r.h / 2});
    app.frame();
    auto v = view();
    ASSERT_EQ(v.ui.size(), 2u);
    EXPECT_EQ(v.ui[0].kind, UiItem::Kind::Button);
    EXPECT_TRUE(v.ui[0].pressed);
    EXPECT_TRUE(v.ui[0].has_caption);
    // The caption makes room for the icon on the left of the face.
    EXPECT_EQ(v.ui[1].kind, UiItem::Kind::Text);
    EXPECT_GT(v.ui[1].text_rect.x, r.x);
    EXPECT_FLOAT_EQ(v.ui[1].rect.x, r.x) << "the clickable rect itself is untouched";
    app.platform().move({r.x - 50, r.y - 50});
    app.frame();
    EXPECT_FALSE(view().ui[0].pressed) << "moved off the button";
    app.platform().release();
    app.frame();
}

TEST_F(View, TextSizesFollowTheUiScale) {
    auto& c = canvas("Canvas", 0);
    auto& o = scene().create("Label", &c);
    o.add_component<engine::UiRect>().set_box(0.5f, 0.5f, 400, 100);
    o.add_component<engine::Text>().text = "Hi";
    o.get_component<engine::Text>()->font_size = 60.0f;
    EXPECT_FLOAT_EQ(view().ui[0].font_px, 60.0f);
    app.platform().set_screen_size({540, 960});
    EXPECT_FLOAT_EQ(view().ui[0].font_px, 30.0f);
    app.platform().set_screen_size({1920, 1080}); // landscape: two reference columns side by side
    EXPECT_FLOAT_EQ(view().ui[0].font_px, 60.0f * 1920.0f / 2160.0f);
    app.platform().set_screen_size({2560, 900}); // a very wide one: the half-height decides
    EXPECT_FLOAT_EQ(view().ui[0].font_px, 60.0f * 900.0f / 960.0f);
}

// The signature repeats exactly when the picture would, and changes with anything drawn.
TEST_F(View, SignatureChangesWithWhatIsDrawnOnly) {
    auto& cam = scene().create("Main Camera");
    cam.tag = "MainCamera";
    cam.add_component<engine::Camera>();
    auto& model = scene().create("Model");
    model.visual = {5, {1, 1, 1, 1}};
    auto& c = canvas("Canvas", 0);
    auto& label = scene().create("Label", &c);
    label.add_component<engine::UiRect>().set_box(0.5f, 0.5f, 400, 100);
    auto& text = label.add_component<engine::Text>();
    text.text = "3";
    scene().create("Nothing drawn");
    const auto base = view().signature();
    EXPECT_EQ(view().signature(), base);
    app.frame();
    EXPECT_EQ(view().signature(), base) << "time passing alone changes nothing";
    model.transform().local_position.x += 0.01f;
    const auto moved = view().signature();
    EXPECT_NE(moved, base);
    text.text = "4";
    EXPECT_NE(view().signature(), moved);
    text.text = "3";
    EXPECT_EQ(view().signature(), moved);
    auto& burst = scene().create("Burst").add_component<engine::ParticleSystem>();
    burst.play();
    EXPECT_NE(view().signature(), moved) << "particles in flight are part of the picture";
}

} // namespace

// A blocking panel that is up lies above the higher canvases, on a scrim, and holds the pointer: a press
// on a button of a higher canvas that pokes over it, or on one beneath it, clicks nothing; its own
// button clicks. Without the panel the topmost canvas alone takes a press where two buttons overlap.
TEST_F(View, ABlockingPanelDrawsOnTopOnAScrimAndHoldsThePresses) {
    auto& low = canvas("Low", 0);
    auto& high = canvas("High", 10);
    int low_clicks = 0, high_clicks = 0, own_clicks = 0;
    auto button = [&](const std::string& name, GameObject& parent, float ax, float ay, int& counter) -> GameObject& {
        auto& b = image(name, parent, ax, ay);
        b.add_component<engine::Button>().on_click("count", [&counter] { ++counter; });
        return b;
    };
    auto& beneath = button("Beneath", low, 0.5f, 0.5f, low_clicks);
    auto& over = button("Over", high, 0.5f, 0.5f, high_clicks);
    auto tap = [&](GameObject& b) {
        auto r = b.get_component<engine::UiRect>()->rect();
        app.platform().press({r.x + r.w / 2, r.y + r.h / 2});
        app.frame();
        app.platform().release();
        app.frame();
    };
    tap(beneath);
    EXPECT_EQ(high_clicks, 1) << "the topmost canvas takes the press";
    EXPECT_EQ(low_clicks, 0) << "and the button beneath gets none";

    auto& panel = image("Dialog", low, 0.5f, 0.3f);
    panel.get_component<engine::UiRect>()->set_stretch({0.1f, 0.1f}, {0.9f, 0.9f});
    panel.add_component<engine::ModalPanel>();
    auto& own = button("Own", panel, 0.5f, 0.1f, own_clicks);
    auto v = view();
    ASSERT_GE(v.ui.size(), 4u);
    // Beneath, Over, then the scrim, the panel and its button on top.
    EXPECT_EQ(v.ui[0].object, &beneath);
    EXPECT_EQ(v.ui[1].object, &over);
    EXPECT_TRUE(v.ui[2].scrim);
    EXPECT_EQ(v.ui[3].object, &panel);
    EXPECT_EQ(v.ui.back().object, &own);
    EXPECT_TRUE(engine::ui_pointer_taken({1.0f, 1.0f})) << "even outside the panel the board gets no press";
    tap(over);
    tap(beneath);
    EXPECT_EQ(high_clicks, 1);
    EXPECT_EQ(low_clicks, 0);
    tap(own);
    EXPECT_EQ(own_clicks, 1);
    panel.set_active(false);
    EXPECT_FALSE(engine::ui_pointer_taken({1.0f, 1.0f}));
}

namespace {

// A hidden part's bite circles reach the parts beside it in their own frames (same place in the world),
// only while that part is hidden, and the picture's signature follows.
TEST_F(View, AHiddenPartLeavesItsBiteOnItsSiblings) {
    auto& cam = scene().create("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().local_position = {0, 10, 0};
    cam.transform().set_local_euler_angles({90, 0, 0});
    cam.add_component<engine::Camera>();
    auto& whole = scene().create("Whole");
    whole.transform().local_position = {1, 0, 2};
    whole.transform().local_scale = engine::Vec3(1.5f);
    auto& eaten = scene().create("Eaten", &whole);
    eaten.visual = {7, {1, 1, 1, 1}};
    eaten.visual.bite = {{0.4f, 0.2f, 0.5f}, {0.2f, 0.4f, 0.3f}};
    auto& left = scene().create("Left", &whole);
    left.visual = {7, {1, 1, 1, 1}};
    left.transform().set_local_euler_angles({0, 90, 0});

    auto before = view();
    ASSERT_EQ(before.meshes.size(), 2u);
    for (const auto& m : before.meshes) EXPECT_TRUE(m.bites.empty());

    eaten.set_active(false);
    auto after = view();
    ASSERT_EQ(after.meshes.size(), 1u);
    ASSERT_EQ(after.meshes[0].bites.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const engine::Vec3 c = eaten.visual.bite[i], b = after.meshes[0].bites[i];
        const engine::Vec3 want = eaten.transform().world_matrix() * engine::Vec4(c.x, 0, c.y, 1);
        const engine::Vec3 got = left.transform().world_matrix() * engine::Vec4(b.x, 0, b.y, 1);
        EXPECT_NEAR(glm::distance(want, got), 0.0f, 1e-4f) << "circle " << i;
        EXPECT_NEAR(b.z, c.z, 1e-5f) << "siblings share one scale, so the radius is kept";
    }
    EXPECT_NE(before.signature(), after.signature());
}

} // namespace
