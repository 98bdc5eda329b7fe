// The screen's title the page draws as its heading: taken out of the canvas's picture, yet part of what decides
// whether the page's picture changed.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui.h"
#include "platform/headless/headless_app.h"
#include "platform/web/page_heading.h"
#include "render/font.h"
#include "render/scene_view.h"

namespace {

// A scene with one canvas and one title, built in SetUp because the app's only scene starts out
// empty. The test changes the title through the kept pointer and compares signatures, each
// computed from a newly collected view.
struct PageHeadingTest : ::testing::Test {
    platform::HeadlessApp app{[] {
                                  engine::BuildTable t;
                                  t.add(0, "Stage", [](engine::Scene&) {});
                                  return t;
                              }(),
                              nullptr, glm::ivec2{1080, 1920}};
    render::Font font;
    // Not owned: it points at the component living in the scene, and is null until SetUp has run.
    engine::Text* title = nullptr;

    void SetUp() override {
        // A failed assertion here ends SetUp and keeps the test body from running, so the title
        // pointer is not used while still null.
        ASSERT_TRUE(font.load(render::Font::find_default(), nullptr, render::Font::Coverage::Basic));
        // The scene must be loaded before active_scene is dereferenced on the next line.
        app.engine().scenes().load_now(0);
        auto& scene = *app.engine().scenes().active_scene();
        auto& canvas = scene.create("Canvas");
        canvas.add_component<engine::UiRect>().set_stretch();
        canvas.add_component<engine::Canvas>();
        auto& t = scene.create("Title", &canvas);
        t.add_component<engine::UiRect>().set_box(0.5f, 0.9f, 800, 140);
        title = &t.add_component<engine::Text>();
        title->text = "Levels";
        title->font_size = 80.0f;
    }
    // What the page shows now: the canvas's picture and the heading, as the page's frame takes them.
    std::uint64_t page_signature(platform::PageHeading* out = nullptr) {
        render::SceneView view = render::collect_view(app.engine());
        // The view is passed to be changed: the title leaves its list of items here. The view's
        // signature is taken only afterwards, so a change to the title can reach the result
        // through the heading alone.
        const platform::PageHeading heading = platform::take_page_heading(view, &font, 0.5f);
        EXPECT_TRUE(std::none_of(view.ui.begin(), view.ui.end(), [](const render::UiItem& it) {
            return it.object && it.object->name == "Title";
        })) << "the page draws the title, the canvas does not";
        if (out) *out = heading;
        return heading.signature(view.signature());
    }
};

TEST_F(PageHeadingTest, AChangeOfWhatTheHeadingShowsAloneChangesThePagesSignature) {
    platform::PageHeading first;
    const std::uint64_t before = page_signature(&first);
    // Without a shown heading the comparisons below would say nothing about it, so the test stops
    // here.
    ASSERT_TRUE(first.shown);
    EXPECT_EQ(first.text, "Levels");
    EXPECT_EQ(page_signature(), before) << "an unchanged page is not sent again";
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*change)(engine::Text&);
    };
    const Case cases[] = {
        {"its text", [](engine::Text& t) { t.text = "Shop"; }},
        {"its size", [](engine::Text& t) { t.font_size = 60.0f; }},
        {"its colour", [](engine::Text& t) { t.colour = {0.2f, 0.1f, 0.0f, 1.0f}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The three values are saved and put back so that each case starts from the state "before"
        // was taken in. Otherwise the size case would pass merely because the text still read
        // "Shop".
        const std::string text = title->text;
        const float size = title->font_size;
        const engine::Vec4 colour = title->colour;
        c.change(*title);
        EXPECT_NE(page_signature(), before);
        title->text = text;
        title->font_size = size;
        title->colour = colour;
        // The signature depends on what is shown now and not on how often it changed, so restoring
        // the values must give the first number again.
        EXPECT_EQ(page_signature(), before) << "and back";
    }
}

} // namespace
