// The engine's keys and pad mapping, and the focus ring over buttons: reading order for Tab, the nearest button
// for an arrow, panels that take the ring and give it back, the pointer hiding it, and the ring as drawn.
#include <gtest/gtest.h>

#include "engine/focus.h"
#include "engine/ui.h"
#include "platform/headless/headless_app.h"
#include "render/scene_view.h"

namespace {
using engine::GameObject;
using engine::InputEvent;
using engine::Key;
using engine::PadButton;

// Casting 0 up to kKeyCount visits the keys by number. The round trip also fails if two keys share
// a name, because key_from_name can give back only one of them.
TEST(Keys, NamesRoundTripAndEveryKeyHasItsOwnState) {
    for (std::size_t i = 0; i < engine::kKeyCount; ++i) {
        const auto k = static_cast<Key>(i);
        ASSERT_FALSE(engine::key_name(k).empty());
        EXPECT_EQ(engine::key_from_name(engine::key_name(k)), k) << engine::key_name(k);
    }
    // The lookup goes by the names key_name gives, not by the enumerator's spelling, so "Escape"
    // finds nothing although Key::Escape exists.
    EXPECT_FALSE(engine::key_from_name("Escape"));
    EXPECT_EQ(engine::key_char(Key::Digit7), '7');
    EXPECT_EQ(engine::key_char(Key::Dash), '-');
    EXPECT_EQ(engine::key_char(Key::H), '\0');

    // Each begin_frame call stands for one frame. key_down and key_up tell what happened within
    // that frame, while key_held tells the state after its last event.
    engine::Input in;
    auto ev = [](InputEvent::Type t, Key k) {
        InputEvent e;
        e.type = t;
        e.key = k;
        return e;
    };
    // Tab goes down and up within the frame, Shift stays held, Up goes down twice (one press).
    in.begin_frame({ev(InputEvent::Type::KeyDown, Key::Shift), ev(InputEvent::Type::KeyDown, Key::Tab),
                    ev(InputEvent::Type::KeyUp, Key::Tab), ev(InputEvent::Type::KeyDown, Key::Up),
                    ev(InputEvent::Type::KeyDown, Key::Up)});
    // A tap that starts and ends inside one frame is down and up at once but not held, so code
    // that looks only at key_held would miss it.
    EXPECT_TRUE(in.key_down(Key::Tab) && in.key_up(Key::Tab) && !in.key_held(Key::Tab));
    EXPECT_TRUE(in.key_down(Key::Shift) && in.key_held(Key::Shift));
    EXPECT_FALSE(in.key_down(Key::Escape) || in.key_held(Key::Escape));
    // Keys are listed in the order they went down. The second Up without a KeyUp between adds no
    // entry, so five events give three presses.
    EXPECT_EQ(in.keys_pressed(), (std::vector<Key>{Key::Shift, Key::Tab, Key::Up}));
    in.begin_frame({ev(InputEvent::Type::KeyUp, Key::Shift)});
    EXPECT_FALSE(in.key_down(Key::Shift));
    EXPECT_TRUE(in.key_up(Key::Shift));
    EXPECT_TRUE(in.key_held(Key::Up)) << "a key held stays held across frames";
    EXPECT_TRUE(in.keys_pressed().empty());
    // A full-screen ad takes every key away.
    in.blocked = true;
    // Up has been held since the first frame and got no KeyUp, yet it reads as not held: blocking
    // hides earlier keys as well as the new Enter.
    in.begin_frame({ev(InputEvent::Type::KeyDown, Key::Enter)});
    EXPECT_FALSE(in.key_down(Key::Enter) || in.key_held(Key::Up));
}

// Reduces events to (went down, key) pairs, so that a whole sequence, its order included, can be
// compared in one check.
std::vector<std::pair<bool, Key>> keys_of(const std::vector<InputEvent>& events) {
    std::vector<std::pair<bool, Key>> out;
    for (const InputEvent& e : events) out.emplace_back(e.type == InputEvent::Type::KeyDown, e.key);
    return out;
}

// Each row gets a fresh PadKeys, since the object remembers what is held and B and Start both
// stand for Escape. The stick part below keeps one object throughout, so each step there depends
// on the ones before it.
TEST(PadKeys, ButtonsAndTheStickAreTheKeysTheyStandFor) {
    const struct {
        PadButton button;
        // In the order they go down: LeftShoulder presses Shift first, so that the Tab after it
        // already counts as Shift+Tab.
        std::vector<Key> keys;
    } table[] = {{PadButton::A, {Key::Enter}},       {PadButton::B, {Key::Escape}},   {PadButton::X, {Key::U}},
                 {PadButton::Y, {Key::H}},           {PadButton::Up, {Key::Up}},      {PadButton::Down, {Key::Down}},
                 {PadButton::Left, {Key::Left}},     {PadButton::Right, {Key::Right}}, {PadButton::Start, {Key::Escape}},
                 {PadButton::Back, {Key::R}},        {PadButton::RightShoulder, {Key::Tab}},
                 {PadButton::LeftShoulder, {Key::Shift, Key::Tab}}};
    for (const auto& row : table) {
        engine::PadKeys pad;
        std::vector<InputEvent> out;
        pad.button(row.button, true, out);
        pad.button(row.button, true, out); // no second press while held
        std::vector<std::pair<bool, Key>> want;
        for (Key k : row.keys) want.emplace_back(true, k);
        EXPECT_EQ(keys_of(out), want) << static_cast<int>(row.button);
        out.clear();
        pad.button(row.button, false, out);
        want.clear();
        // For LeftShoulder this wants Tab up and then Shift up, so Shift is held for the whole
        // time Tab is.
        for (auto it = row.keys.rbegin(); it != row.keys.rend(); ++it) want.emplace_back(false, *it);
        EXPECT_EQ(keys_of(out), want) << "let go in the reverse order";
    }

    engine::PadKeys pad;
    std::vector<InputEvent> out;
    // The stick presses and lets go at different points, so a value trembling around one of them
    // does not repeat the key. 0.45 presses nothing, 0.7 presses Right, 0.4 keeps it and 0.1 lets
    // it go.
    pad.axis(engine::PadAxis::LeftX, 0.45f, out);
    EXPECT_TRUE(out.empty()) << "under half way is not an arrow";
    pad.axis(engine::PadAxis::LeftX, 0.7f, out);
    pad.axis(engine::PadAxis::LeftX, 0.4f, out); // still past the letting-go point
    EXPECT_EQ(keys_of(out), (std::vector<std::pair<bool, Key>>{{true, Key::Right}}));
    out.clear();
    pad.axis(engine::PadAxis::LeftX, 0.1f, out);
    pad.axis(engine::PadAxis::LeftY, -0.9f, out); // pads count y downwards
    pad.axis(engine::PadAxis::LeftY, 0.9f, out);  // straight across: up lets go, down goes down
    EXPECT_EQ(keys_of(out), (std::vector<std::pair<bool, Key>>{{false, Key::Right}, {true, Key::Up}, {false, Key::Up}, {true, Key::Down}}));
    out.clear();
    // LeftY still stands at 0.9 from above, so Down is held too. That is why release_all lets go
    // of two keys, although only A was pressed here.
    pad.button(PadButton::A, true, out);
    pad.release_all(out);
    EXPECT_EQ(keys_of(out), (std::vector<std::pair<bool, Key>>{{true, Key::Enter}, {false, Key::Enter}, {false, Key::Down}}));
}

// One headless app with an empty scene and a stretched canvas, made anew for each test. A test
// places its buttons, runs a frame so that the focus sees them, then sends keys and reads on() and
// clicks.
struct FocusFixture : ::testing::Test {
    platform::HeadlessApp app{[] {
                                  engine::BuildTable t;
                                  t.add(0, "Stage", [](engine::Scene&) {});
                                  return t;
                              }(),
                              nullptr, glm::ivec2{1080, 1920}};
    std::vector<std::string> clicks;
    GameObject* canvas = nullptr;

    void SetUp() override {
        // Has to come first: scene() dereferences the active scene without a check.
        app.engine().scenes().load_now(0);
        auto& c = scene().create("Canvas");
        c.add_component<engine::UiRect>().set_stretch();
        c.add_component<engine::Canvas>();
        canvas = &c;
    }
    engine::Scene& scene() { return *app.engine().scenes().active_scene(); }
    engine::Focus& focus() { return app.engine().focus(); }
    // ax and ay place the button as shares of its parent, with ay growing upwards: 0.8 is near the
    // top, 0.2 near the bottom. Inside a panel they are shares of the panel, not of the screen.
    GameObject& button(const std::string& name, GameObject& parent, float ax, float ay) {
        auto& o = scene().create(name, &parent);
        o.add_component<engine::UiRect>().set_box(ax, ay, 200, 120);
        o.add_component<engine::Image>();
        // The name is captured by value because the click comes long after the argument has gone.
        // Each click adds the name, so clicks shows both order and repeats.
        o.add_component<engine::Button>().on_click(name + ".Click()", [this, name] { clicks.push_back(name); });
        return o;
    }
    GameObject& panel(const std::string& name) {
        auto& p = scene().create(name, canvas);
        p.add_component<engine::UiRect>().set_box(0.5f, 0.5f, 800, 800);
        p.add_component<engine::Image>();
        auto& m = p.add_component<engine::ModalPanel>();
        // Closing only deactivates the panel, so the object stays in the scene and the captured
        // reference holds for as long as the panel is not destroyed.
        m.close = [&p] { p.set_active(false); };
        return p;
    }
    // Both events are sent before any frame runs, so the next frame sees a complete tap and the
    // key is not left held for later steps.
    void key(Key k, int frames = 1) {
        app.platform().key(k, true);
        app.platform().key(k, false);
        app.frames(frames);
    }
    std::string on() {
        engine::Button* b = focus().button();
        return b ? b->game_object().name : "-";
    }
};

TEST_F(FocusFixture, TabWalksTheButtonsInReadingOrderAndEnterPressesTheOneWithTheRing) {
    // Made out of order: the ring goes by where they are, rows from the top, each left to right.
    button("BottomRight", *canvas, 0.7f, 0.2f);
    button("TopLeft", *canvas, 0.3f, 0.8f);
    button("BottomLeft", *canvas, 0.3f, 0.21f); // a little off the row's line, still in the row
    button("TopRight", *canvas, 0.7f, 0.8f);
    // A button that cannot be pressed is passed over: the five Tabs below give four names and then
    // the first again, with "Off" nowhere among them.
    button("Off", *canvas, 0.5f, 0.5f).get_component<engine::Button>()->interactable = false;
    app.frame();
    EXPECT_EQ(on(), "-");
    EXPECT_FALSE(focus().ring());
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        key(Key::Tab);
        seen.push_back(on());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"TopLeft", "TopRight", "BottomLeft", "BottomRight", "TopLeft"}));
    // Shift is pressed without a release, as key() would let it go at once. The fifth Tab left the
    // ring on TopLeft, so one step back goes round to BottomRight.
    app.platform().key(Key::Shift, true);
    key(Key::Tab);
    EXPECT_EQ(on(), "BottomRight") << "Shift+Tab walks back, round the end";
    app.platform().key(Key::Shift, false);
    app.frame();
    EXPECT_TRUE(clicks.empty());
    key(Key::Enter);
    key(Key::Space);
    EXPECT_EQ(clicks, (std::vector<std::string>{"BottomRight", "BottomRight"}));
    ASSERT_TRUE(focus().ring());
    // ring() starts at the button's own left edge; the margin around the button appears only in
    // the drawn frames.
    EXPECT_FLOAT_EQ(focus().ring()->x, app.engine().find("BottomRight")->get_component<engine::UiRect>()->rect().x);
}

// A Tab that would go round the end of the screen's buttons is one a hosting page may take to move its own focus on;
// a panel keeps Tab inside it, and a ring not shown yet is shown first.
TEST_F(FocusFixture, TabLeavesOnlyPastTheEndsOfTheScreensButtons) {
    button("First", *canvas, 0.3f, 0.8f);
    button("Middle", *canvas, 0.7f, 0.8f);
    button("Last", *canvas, 0.5f, 0.2f);
    auto& p = panel("Dialog");
    button("Ok", p, 0.5f, 0.2f);
    // The panel has to be inactive while the screen's buttons are walked, as an open one takes the
    // ring.
    p.set_active(false);
    app.frame();
    EXPECT_FALSE(focus().tab_leaves(false) || focus().tab_leaves(true)) << "no ring yet";
    const struct {
        const char* on;
        // What tab_leaves(false) and tab_leaves(true) should answer: the argument asks about
        // Shift+Tab. Asking does not move the ring, so the next Tab goes on from the same button.
        bool forwards, backwards;
    } cases[] = {{"First", false, true}, {"Middle", false, false}, {"Last", true, false}};
    for (const auto& c : cases) {
        key(Key::Tab);
        ASSERT_EQ(on(), c.on);
        EXPECT_EQ(focus().tab_leaves(false), c.forwards) << c.on;
        EXPECT_EQ(focus().tab_leaves(true), c.backwards) << c.on;
    }
    p.set_active(true);
    app.frame();
    // Ok is the panel's only button and thus both its first and its last, yet neither direction
    // leaves.
    ASSERT_EQ(on(), "Ok");
    EXPECT_FALSE(focus().tab_leaves(false) || focus().tab_leaves(true)) << "a panel keeps Tab inside it";
}

// Nearness weighs direction as well as distance. From C, E is a tenth of the width to the right
// but far below, so Right stays on C while Down goes to E. Left from E takes D on the same line,
// not the buttons high above.
TEST_F(FocusFixture, ArrowsGoToTheNearestButtonThatWay) {
    button("A", *canvas, 0.2f, 0.8f);
    button("B", *canvas, 0.5f, 0.8f);
    button("C", *canvas, 0.8f, 0.75f);
    button("D", *canvas, 0.25f, 0.3f);
    button("E", *canvas, 0.9f, 0.3f);
    app.frame();
    key(Key::Tab);
    ASSERT_EQ(on(), "A");
    const struct {
        Key key;
        const char* to;
    } road[] = {{Key::Right, "B"}, {Key::Right, "C"}, {Key::Right, "C"} /* nothing further */, {Key::Down, "E"},
                {Key::Left, "D"},  {Key::Up, "A"},    {Key::Left, "A"}};
    for (const auto& step : road) {
        key(step.key);
        EXPECT_EQ(on(), step.to) << engine::key_name(step.key);
    }
    EXPECT_TRUE(clicks.empty()) << "moving the ring presses nothing";
}

TEST_F(FocusFixture, APanelTakesTheRingInsideAndGivesItBackWhenItCloses) {
    button("Screen1", *canvas, 0.2f, 0.1f);
    button("Screen2", *canvas, 0.8f, 0.1f);
    auto& p = panel("Dialog");
    button("Cancel", p, 0.25f, 0.2f);
    auto& ok = button("Ok", p, 0.75f, 0.2f);
    // Cancel stands left of Ok on the same row, so reading order would begin with Cancel;
    // first_focus overrides that.
    p.get_component<engine::ModalPanel>()->first_focus = engine::Ref<engine::Button>(ok.get_component<engine::Button>());
    p.set_active(false);
    app.frame();
    key(Key::Tab);
    // The second Tab puts the ring on Screen2. Left on Screen1, a ring given back could not be
    // told from one starting anew at the first button.
    key(Key::Tab);
    ASSERT_EQ(on(), "Screen2");
    p.set_active(true);
    app.frame();
    EXPECT_EQ(on(), "Ok") << "the panel's own first button takes the ring";
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        key(Key::Tab);
        seen.push_back(on());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Cancel", "Ok", "Cancel"})) << "Tab stays inside the panel";
    // Screen1 lies lower down than Cancel, so there is a button that way for the arrow to find,
    // but it is outside the panel.
    key(Key::Down);
    EXPECT_EQ(on(), "Cancel") << "no arrow leaves the panel";
    // Escape runs the panel's close function. key() runs a single frame, so the ring must be back
    // on Screen2 within that same frame.
    key(Key::Escape);
    EXPECT_FALSE(p.active_self()) << "Escape closes the panel";
    EXPECT_EQ(on(), "Screen2") << "the ring is back where it was";
    EXPECT_TRUE(clicks.empty());
}

TEST_F(FocusFixture, ThePointerHidesTheRingAndTheNextKeyOnlyShowsItAgain) {
    button("A", *canvas, 0.2f, 0.5f);
    button("B", *canvas, 0.8f, 0.5f);
    app.frame();
    key(Key::Tab);
    ASSERT_TRUE(focus().visible());
    // The point is a corner away from both buttons, so the press hides the ring without clicking
    // anything.
    app.platform().press({10, 10});
    app.frame();
    app.platform().release();
    app.frame();
    EXPECT_FALSE(focus().visible());
    EXPECT_FALSE(focus().ring());
    // The two entries are the button images; the canvas has no image of its own.
    EXPECT_TRUE(render::collect_view(app.engine()).ui.size() == 2u) << "no ring is drawn while it hides";
    key(Key::Enter);
    EXPECT_TRUE(clicks.empty()) << "the first Enter shows the ring before it presses anything";
    EXPECT_EQ(on(), "A");
    key(Key::Right);
    EXPECT_EQ(on(), "B");
    // The ring as drawn: a dark frame and a bright one around the button, above everything else.
    const render::SceneView v = render::collect_view(app.engine());
    // Two button images and then the two frames of the ring. Later entries are drawn on top, hence
    // the loop looks at indexes 2 and 3.
    ASSERT_EQ(v.ui.size(), 4u);
    const engine::ScreenRect b = app.engine().find("B")->get_component<engine::UiRect>()->rect();
    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_GT(v.ui[i].outline, 0.0f);
        EXPECT_LT(v.ui[i].rect.x, b.x);
        EXPECT_GT(v.ui[i].rect.x + v.ui[i].rect.w, b.x + b.w);
    }
}

TEST_F(FocusFixture, AFullScreenOverlayTakesTheKeysForItsOwnButtonsAndGivesTheRingBack) {
    button("Game", *canvas, 0.5f, 0.2f);
    app.frame();
    key(Key::Tab);
    ASSERT_EQ(on(), "Game");
    // An ad covers the game: the game sees no keys, the overlay's close takes them.
    auto& overlay = scene().create("Overlay");
    overlay.add_component<engine::UiRect>().set_stretch();
    overlay.add_component<engine::Canvas>().sort_order = engine::Canvas::kOverlayOrder;
    button("Close", overlay, 0.9f, 0.9f);
    // Blocking empties the key state that game code reads, but the focus still acts on Enter,
    // which is how the overlay's button can be pressed.
    app.engine().input().blocked = true;
    app.frame();
    EXPECT_EQ(on(), "Close");
    key(Key::Enter);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Close"}));
    app.engine().input().blocked = false;
    app.engine().destroy(overlay);
    app.frames(2);
    EXPECT_EQ(on(), "Game") << "back where it was before the overlay";
}

TEST(PadOnHeadless, APadPressesTheFocusedButtonAsEnterDoes) {
    platform::HeadlessApp app{[] {
                                  engine::BuildTable t;
                                  t.add(0, "Stage", [](engine::Scene&) {});
                                  return t;
                              }(),
                              nullptr, glm::ivec2{1080, 1920}};
    app.engine().scenes().load_now(0);
    auto& s = *app.engine().scenes().active_scene();
    auto& c = s.create("Canvas");
    c.add_component<engine::UiRect>().set_stretch();
    c.add_component<engine::Canvas>();
    // The first button adds 1 and the second 10, so the sum tells which was pressed and how often,
    // although both share one name.
    int pressed = 0;
    for (float x : {0.2f, 0.8f}) {
        auto& b = s.create("B", &c);
        b.add_component<engine::UiRect>().set_box(x, 0.5f, 200, 120);
        b.add_component<engine::Button>().on_click("B.Click()", [&pressed, x] { pressed += x < 0.5f ? 1 : 10; });
    }
    app.frame();
    // Press and release get a frame each, unlike key() in the fixture, so the key the button
    // stands for is held across a frame.
    auto tap = [&](PadButton b) {
        app.platform().pad_button(b, true);
        app.frame();
        app.platform().pad_button(b, false);
        app.frame();
    };
    tap(PadButton::RightShoulder); // the first button
    app.platform().pad_axis(engine::PadAxis::LeftX, 0.9f); // the stick to the right: the second
    app.frame();
    // Centring the stick lets go of Right, so that no arrow is still held when the next buttons
    // are tapped.
    app.platform().pad_axis(engine::PadAxis::LeftX, 0.0f);
    app.frame();
    tap(PadButton::A);
    EXPECT_EQ(pressed, 10);
    tap(PadButton::Left);
    tap(PadButton::A);
    // 10 from the second button and 1 from the first, reached with Left on the pad's cross.
    EXPECT_EQ(pressed, 11);
}

} // namespace
