// The UI audit over every screen and panel state a player reaches, in a portrait and a landscape window:
// each visible text keeps its contrast, and widgets of different panels never half-cover each other.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "engine/camera.h"
#include "engine/prefs.h"
#include "engine/settings.h"
#include "game/ads/mob_ads_network.h"
#include "game/ads/rewarded_video.h"
#include "game/ads/server_icon_ad.h"
#include "game/rules/solver.h"
#include "game/level/level_manager.h"
#include "game/play/sandwich_behavior.h"
#include "game/state/game_manager.h"
#include "render/scene_view.h"
#include "sdk/ads/creatives.h"
#include "tools/lab_drive.h"
#include "tools/lab_play.h"
#include "tools/lab_ui_audit.h"

using namespace lab;
using nlohmann::json;

namespace {

// One row of the audit's table. A session is opened at `scene` and `level`, then `reach` brings it
// to the state to be looked at: the Session runs frames and gives access to the engine's objects,
// the Driver clicks handlers, swipes and taps.
struct State {
    const char* name;
    int scene;
    // Passed on for menu rows too: the interstitial row opens scene 0 with level 5, and loads
    // scene 3 only once the banner is up.
    int level;
    // An ASSERT that fails in here ends only this function; the audit still runs on whatever is on
    // the screen by then.
    std::function<void(Session&, Driver&)> reach;
};

// Dereferences Instance unchecked, so call it only while a scene with a level manager is loaded.
// banner_then, which also goes to other scenes, tests Instance first.
game::levelManager& lm() { return *game::levelManager::Instance; }

// Can be called on any level: the click is skipped when there is no tutorial panel or it is
// already closed. The two frames run either way.
void close_tutorial(Session& s, Driver& d) {
    if (lm().Tutorial_Panel && lm().Tutorial_Panel->active_self()) d.click("levelManager.Tutorial_Ok()");
    s.app().frames(2);
}

// Answers no, then lets 1.5 seconds pass before the caller's next click. The rows that need a
// banner go through banner_then instead, which answers yes.
void answer_consent(Session& s, Driver& d) {
    d.click("Script_Menu.Concent_NoThanks()");
    s.app().seconds(1.5f);
}

// Plays the solver's moves and stops before anything is eaten, so that the "ready to eat" row sees
// the finished stack and the "eating" row can go on from it with its taps.
void solve_to_ready(Session& s, Driver& d) {
    close_tutorial(s, d);
    // front() needs at least one play object, so this works only in a scene that holds a board.
    auto* play = s.engine().find_objects_of_type<game::Sandwich_Behavior>().front();
    // The moves are worked out once, from the position before the first swipe. Each one has to
    // land as planned, or those after it no longer fit the board.
    for (auto& m : game::board::solve(s.position()).moves) {
        d.swipe(m.col, m.row, game::board::dir_name(m.dir), 60);
        // Waits for input to be on again before the next swipe. The limit of 600 frames keeps a
        // stuck board from hanging the test; running out is not reported here.
        for (int i = 0; i < 600 && !play->Is_InputEnabled; ++i) s.app().frame();
    }
}

// Runs the clock of a timed level on until `done`, a second at a time.
void clock_until(Session& s, const std::function<bool()>& done) {
    // `done` is tested before each step, so a condition that already holds costs no time and a new
    // one is noticed within a second. After 400 seconds the loop gives up silently, which is why
    // the callers check the condition again.
    for (int i = 0; i < 400 && !done(); ++i) s.app().seconds(1.0f);
}

// An index past the end or an empty entry counts as not up, so the clock can poll this at any
// moment.
bool banner_up(int index) {
    auto& m = lm().Msgs;
    return index < static_cast<int>(m.size()) && m[static_cast<std::size_t>(index)] &&
           m[static_cast<std::size_t>(index)]->active_self();
}

// Consent given, the banner up, then the scene `index` (none: stay on the menu) with the banner kept on.
std::function<void(Session&, Driver&)> banner_then(int index) {
    // `index` is captured by value because the returned function is kept in the table, long after
    // banner_then has returned.
    return [index](Session& s, Driver& d) {
        EXPECT_TRUE(d.dump()["banner"].is_null()) << "no banner before the question is answered";
        d.click("Script_Menu.Concent_Agree()");
        // The dump has null for the banner while there is none and an array once it shows. The
        // banner does not have to come at once, so up to 600 frames are run for it.
        for (int i = 0; i < 600 && !d.dump()["banner"].is_array(); ++i) s.app().frame();
        ASSERT_TRUE(d.dump()["banner"].is_array()) << "the banner shows";
        if (index >= 0) {
            s.engine().scenes().load_now(index);
            // Frames for the newly loaded scene to run before its tutorial is looked for and the
            // banner is asked for again.
            s.app().frames(3);
            if (game::levelManager::Instance) close_tutorial(s, d);
            if (auto m = game::MobAdsNetwork::instance) m->showBanner();
            s.app().frames(2);
        }
        // Checked again after the scene change: with no banner on the screen, the audit's
        // "under_banner" list would prove nothing about this row.
        ASSERT_TRUE(d.dump()["banner"].is_array()) << "the banner is still up";
    };
}

const std::vector<State>& states() {
    // Built on the first call and shared by the tests of each window size. The rows hold no
    // session of their own, only ways to drive one, so using them again is no problem.
    static const std::vector<State> all = {
        {"consent", 0, 0, [](Session&, Driver&) {}},
        {"menu", 0, 0, answer_consent},
        {"settings", 0, 0, [](Session& s, Driver& d) { answer_consent(s, d); d.click("Script_Menu.Setting()"); }},
        {"privacy", 0, 0, [](Session& s, Driver& d) { answer_consent(s, d); d.click("Script_Menu.Policy()"); }},
        {"statistics", 0, 0, [](Session& s, Driver& d) { answer_consent(s, d); d.click("Script_Menu.Statistics()"); }},
        {"inventory", 0, 0, [](Session& s, Driver& d) { answer_consent(s, d); d.click("Script_Menu.Inventory()"); }},
        {"exit", 0, 0,
         [](Session& s, Driver&) {
             // Writes the consent preference directly instead of clicking a button. Escape is then
             // held for two frames and released, so the key is no longer down when the screen is
             // audited.
             s.engine().prefs().set_int("Concent", 1);
             s.app().platform().key(engine::Key::Escape, true);
             s.app().frames(2);
             s.app().platform().key(engine::Key::Escape, false);
             s.app().frames(1);
         }},
        {"menu loading", 0, 0, [](Session& s, Driver& d) { answer_consent(s, d); d.click("Script_Menu.LoadScene(2)"); s.app().seconds(1.0f); }},
        {"no video", 0, 0, [](Session& s, Driver& d) { d.click("Script_Menu.Concent_NoThanks()"); d.click("Script_Menu.Ad_Handler(Simple_Reward)"); s.app().frames(1); }},
        {"simple reward", 0, 0,
         [](Session& s, Driver& d) {
             answer_consent(s, d);
             // Calls the reward directly, so its panel comes up without a video having to be
             // loaded or watched.
             s.engine().find_objects_of_type<game::RewardedVideo>().front()->Reward_Simple(100);
             s.app().frames(1);
         }},
        {"special reward", 0, 0,
         [](Session& s, Driver& d) {
             answer_consent(s, d);
             s.engine().find_objects_of_type<game::RewardedVideo>().front()->Reward_Special(25);
             s.app().frames(1);
         }},
        {"more games", 0, 0,
         [](Session& s, Driver& d) {
             answer_consent(s, d);
             auto f = game::ServerIconAD::serverAdInstance;
             ASSERT_TRUE(f);
             // A hand-made entry plus the adsFetched flag take the place of a fetched feed, so the
             // panel has something to list without any web server.
             game::IconAd ad;
             ad.active = true;
             ad.bundle_id = "io.example.other";
             f->fetchedAds.push_back(ad);
             f->adsFetched = true;
             f->MoreGamesClicked();
             s.app().frames(2);
         }},
        {"level selection", 2, 0, [](Session& s, Driver&) { s.app().frames(2); }},
        {"level selection page 2", 2, 0, [](Session& s, Driver& d) { d.click("Script_LevelSelection.Next()"); s.app().frames(2); }},
        {"level selection loading", 2, 0, [](Session& s, Driver& d) { d.click("Script_LevelSelection.LoadScene(3)"); s.app().seconds(1.0f); }},
        {"play a code", 2, 0,
         [](Session& s, Driver& d) {
             s.app().frames(2);
             d.click("Board_Code_Entry.Open()");
             d.click("Board_Code_Entry.Type('1')");
             d.click("Board_Code_Entry.Enter()"); // its error line shows too
             s.app().frames(2);
         }},
        {"interstitial", 0, 5,
         [](Session& s, Driver& d) {
             banner_then(3)(s, d); // the ads started from the menu
             ASSERT_TRUE(autoplay(s, d).ok);
             // Waits for the close button and not just for the ad, since the button is one of the
             // widgets this row is there to audit.
             for (int i = 0; i < 600 && !s.engine().find(sdk::ads::kCloseButton); ++i) s.app().frame();
             EXPECT_NE(s.engine().find(sdk::ads::kCloseButton), nullptr) << "the ad's close is up";
         }},
        {"mode selection", 5, 0, [](Session& s, Driver& d) { d.click("Script_ModeSelection.Set_Mode(1)"); s.app().frames(2); }},
        {"shop", 6, 0, [](Session& s, Driver&) { s.engine().prefs().set_int("MyBalance", 150); s.app().frames(2); }},
        {"tutorial", 3, 5, [](Session&, Driver&) {}},
        {"play", 3, 5, close_tutorial},
        {"pause", 3, 5, [](Session& s, Driver& d) { close_tutorial(s, d); d.click("levelManager.Pause()"); }},
        {"instructions", 3, 5, [](Session& s, Driver& d) { close_tutorial(s, d); d.click("levelManager.Show_Instructions()"); }},
        {"story", 3, 5, [](Session& s, Driver&) { lm().Show_Story(); s.app().frames(1); }},
        {"largest board", 3, 60, close_tutorial},
        {"ready to eat", 3, 5, solve_to_ready},
        {"eating", 3, 5,
         [](Session& s, Driver& d) {
             solve_to_ready(s, d);
             d.tap("_TapToEat");
             d.tap("_TapToEat");
         }},
        {"success", 3, 5,
         [](Session& s, Driver& d) {
             ASSERT_TRUE(autoplay(s, d).ok);
             std::string failure;
             // An ad that covers the panel is closed first. `failure` is not read: the check that
             // the success panel is active tells whether this worked.
             close_full_screen_ad(s, d, failure);
             s.app().frames(2);
             EXPECT_TRUE(lm().LevelComplete_Panel->active_self());
         }},
        {"level loading", 3, 5,
         [](Session& s, Driver& d) {
             ASSERT_TRUE(autoplay(s, d).ok);
             std::string failure;
             close_full_screen_ad(s, d, failure);
             s.app().frames(2);
             d.tap("Next");
             s.app().seconds(1.0f);
         }},
        {"timed", 4, 0, close_tutorial},
        // The banner stays on over the levels that the menu leads to: its strip is kept free on each screen.
        {"menu with the banner", 0, 0, banner_then(-1)},
        {"level with the banner", 0, 0, banner_then(3)},
        {"timed level with the banner", 0, 0, banner_then(4)},
        {"level selection with the banner", 0, 0, banner_then(2)},
        {"mode selection with the banner", 0, 0, banner_then(5)},
        {"shop with the banner", 0, 0, banner_then(6)},
        {"ads test panel with the banner", 0, 0, banner_then(7)},
        {"hurry up", 4, 0,
         [](Session& s, Driver& d) {
             close_tutorial(s, d);
             // Entry 2 of Msgs is the one awaited here; the "time up" row waits for entry 0 in the
             // same way.
             clock_until(s, [] { return banner_up(2); });
             EXPECT_TRUE(banner_up(2));
         }},
        {"time up", 4, 0,
         [](Session& s, Driver& d) {
             close_tutorial(s, d);
             clock_until(s, [] { return banner_up(0); });
             EXPECT_TRUE(banner_up(0));
         }},
        {"failure", 4, 0,
         [](Session& s, Driver& d) {
             close_tutorial(s, d);
             // The panel is tested for null as well, because this runs at every step of the clock,
             // from the first one on.
             clock_until(s, [] { return lm().GameOver_Panel && lm().GameOver_Panel->active_self(); });
             EXPECT_TRUE(lm().GameOver_Panel->active_self());
         }},
    };
    return all;
}

struct Window {
    int width, height;
    bool dark = false; // the dark look (--set theme=dark)
};
// Test names show the window's size and look (not its bytes).
void PrintTo(const Window& w, std::ostream* os) { *os << w.width << "x" << w.height << (w.dark ? " dark" : ""); }

// Each window is one test that walks through all the states, so a failure is told apart by the
// window in the test's name and by the state in its trace.
class Audit : public ::testing::TestWithParam<Window> {};

} // namespace

TEST_P(Audit, EveryTextIsLegibleAndNoWidgetsOfDifferentPanelsHalfCoverEachOtherOrLeaveTheScreen) {
    const Window w = GetParam();
    // The look is set before any session is built, so each screen is built in it. The settings are
    // global to the process, hence the erase at the end of the test.
    engine::Settings::global().set("theme", w.dark ? "dark" : "light");
    for (const State& st : states()) {
        SCOPED_TRACE(st.name);
        SessionOptions o;
        o.scene = st.scene;
        o.level = st.level;
        o.seed = 4;
        o.width = w.width;
        o.height = w.height;
        // A new session for each state, so no panel, scene or clock carries over from the row
        // before. The fixed seed gives every window the same boards.
        Session s(o);
        Driver d(s);
        st.reach(s, d);
        // The phone sizes at three pixels to a CSS pixel stand for the same phones as 390 x 844 and 844 x 390 at one.
        const float px_per_css = std::max(w.width, w.height) > 2000 ? 3.0f : 1.0f;
        // For 1170 x 2532 the longer side is over 2000, so the ratio is 3: the screen is judged as
        // 390 x 844 CSS px, and a 44 CSS px target has to span 132 pixels.
        const json a = ui_audit(render::collect_view(s.engine()), px_per_css);
        // Without this, a screen that failed to come up would pass, since the contrast loop below
        // would have nothing to check.
        EXPECT_FALSE(a["texts"].empty()) << "a screen with nothing to read";
        for (const json& t : a["texts"])
            EXPECT_GE(t["contrast"].get<float>(), required_contrast(t["px"].get<float>())) << t.dump();
        // This list and the three after it hold the offenders, so empty means passed and the dump
        // names the widgets at fault.
        EXPECT_TRUE(a["overlaps"].empty()) << a["overlaps"].dump();
        EXPECT_TRUE(a["off_screen"].empty()) << "cut by the screen's edge: " << a["off_screen"].dump();
        EXPECT_TRUE(a["under_banner"].empty()) << "under the banner: " << a["under_banner"].dump();
        EXPECT_TRUE(a["small_targets"].empty()) << "under 44 CSS px: " << a["small_targets"].dump();
    }
    engine::Settings::global().erase("theme");
}

INSTANTIATE_TEST_SUITE_P(Windows, Audit,
                         ::testing::Values(Window{540, 960}, Window{960, 540}, Window{390, 844}, Window{844, 390},
                                           Window{1170, 2532}, Window{2532, 1170}, Window{390, 844, true}, Window{844, 390, true},
                                           Window{1170, 2532, true}),
                         [](const auto& case_info) {
                             // Gives names such as 390x844_dark. GoogleTest takes only letters,
                             // digits and underscores here and wants each name once, so the suffix
                             // is needed to tell the dark windows from the light ones of the same
                             // size.
                             return std::to_string(case_info.param.width) + "x" + std::to_string(case_info.param.height) +
                                    (case_info.param.dark ? "_dark" : "");
                         });

// The contrast rule itself: the WCAG ratios of known pairs, and the threshold by text size.
TEST(AuditRule, ContrastRatiosAndThresholds) {
    // White on black is (1 + 0.05) / (0 + 0.05) = 21, the highest ratio there is; a colour on
    // itself gives 1, the lowest.
    EXPECT_NEAR(contrast_ratio({1, 1, 1}, {0, 0, 0}), 21.0f, 0.01f);
    EXPECT_NEAR(contrast_ratio({1, 1, 1}, {1, 1, 1}), 1.0f, 0.001f);
    // The darker colour comes first here and the lighter one first above, so the ratio must not
    // depend on the order of the two.
    EXPECT_NEAR(contrast_ratio({0.4627f, 0.4627f, 0.4627f}, {1, 1, 1}), 4.54f, 0.02f); // #767676 on white
    EXPECT_FLOAT_EQ(required_contrast(23.9f), 4.5f);
    // The limit of 24 px itself already counts as large text.
    EXPECT_FLOAT_EQ(required_contrast(24.0f), 3.0f);
}

// The loading screens' spinner shows on their cream: at least 3 : 1, as a drawn control needs.
TEST(AuditSpinner, TheLoadingSpinnerStandsOutFromTheCream) {
    for (int scene : {0, 3}) {
        SCOPED_TRACE(scene);
        SessionOptions o;
        o.scene = scene;
        o.level = 5;
        Session s(o);
        Driver d(s);
        const engine::GameObject* spin = nullptr;
        // Found by name among the active scene's objects; no loading is started, as only the
        // colours matter.
        for (const auto& obj : s.engine().scenes().active_scene()->objects())
            if (obj->name == "Loading_Spin") spin = obj.get();
        ASSERT_NE(spin, nullptr);
        // The spinner's parent carries the cream, so its image is the colour to compare with.
        const auto* under = spin->transform().parent()->game_object().get_component<engine::Image>();
        ASSERT_NE(under, nullptr);
        // The conversion to Vec3 drops the alpha: the two colours are compared as if both were
        // opaque.
        EXPECT_GE(contrast_ratio(engine::Vec3(spin->get_component<engine::Image>()->colour), engine::Vec3(under->colour)), 3.0f);
    }
}

// The level's interstitial hides the success panel beneath it entirely: nothing of the game reads through it.
TEST(AuditInterstitial, IsOpaqueOverTheSuccessPanel) {
    SessionOptions o;
    o.scene = 0;
    o.level = 5;
    o.seed = 4;
    Session s(o);
    Driver d(s);
    banner_then(3)(s, d); // the ads started from the menu
    ASSERT_TRUE(autoplay(s, d).ok);
    for (int i = 0; i < 300 && !s.engine().find(sdk::ads::kInterstitialObject); ++i) s.app().frame();
    const render::SceneView v = render::collect_view(s.engine());
    const render::UiItem* ad = nullptr;
    // `ad` points into v.ui, so the view has to outlive it.
    for (const render::UiItem& it : v.ui)
        if (it.object && it.object->name == sdk::ads::kInterstitialObject) ad = &it;
    ASSERT_TRUE(ad) << "the level's interstitial is up";
    EXPECT_GE(ad->colour.w, 1.0f);
    // The panel must be active under the ad, or the opaque ad would have nothing to hide and the
    // check above would say little.
    EXPECT_TRUE(lm().LevelComplete_Panel->active_self()) << "over the success panel";
}

namespace {
// Every colour a scene paints, object by object in their order: a camera's background, images, texts and models.
std::vector<std::string> scene_colours(Session& s) {
    // One line for each object, starting with its name. An object that paints nothing still gives
    // its bare name, so comparing the lines also shows objects that are missing or extra.
    std::vector<std::string> out;
    auto put = [](std::ostringstream& line, const char* what, engine::Vec4 c) {
        line << ' ' << what << '=' << c.x << ',' << c.y << ',' << c.z << ',' << c.w;
    };
    // Goes through all loaded scenes, not just the active one, so that panels kept across scenes
    // are included.
    for (engine::Scene* scene : s.engine().scenes().loaded_scenes())
        for (const auto& o : scene->objects()) {
            std::ostringstream line;
            line << o->name;
            if (const auto* cam = o->get_component<engine::Camera>()) put(line, "background", cam->background);
            if (const auto* image = o->get_component<engine::Image>()) put(line, "image", image->colour);
            if (const auto* text = o->get_component<engine::Text>()) put(line, "text", text->colour);
            if (o->visual.mesh) put(line, "model", o->visual.colour);
            out.push_back(line.str());
        }
    return out;
}
} // namespace

// The look changed while a level runs (the system's night look, or Settings): the board's table, cells, plate and
// background and the HUD's plates take the new look at once, as a level built in that look has them, and the audit
// passes on it. In the menu, which is built again for the new look, the panels kept across scenes (the rewarded
// videos', the more-games panel) take it too.
TEST(AuditLook, ALookChangedOnAScreenPaintsItAsAScreenBuiltInThatLook) {
    for (const int scene : {3, 0}) {
        for (const bool to_dark : {true, false}) {
            SCOPED_TRACE(std::string(scene == 0 ? "the menu" : "a level") + (to_dark ? ", to the dark look" : ", to the light look"));
            SessionOptions o;
            o.scene = scene;
            o.level = 160;
            o.seed = 3;
            o.width = 390;
            o.height = 844;
            auto colours_of = [&](bool dark, bool switched) {
                // A switched run starts in the opposite look: for dark, true != true is false, so
                // "0" is written first and "1" only once the session is running. An unswitched run
                // starts with "1" and stays there.
                engine::Settings::global().set("system.dark", dark != switched ? "1" : "0");
                Session s(o);
                Driver d(s);
                if (scene != 0) close_tutorial(s, d);
                if (switched) engine::Settings::global().set("system.dark", dark ? "1" : "0");
                // Both kinds of run get the same five frames, so the switched screen has time to
                // repaint and the two are compared at the same point.
                s.app().frames(5);
                const json a = ui_audit(render::collect_view(s.engine()), 1.0f);
                for (const json& t : a["texts"])
                    EXPECT_GE(t["contrast"].get<float>(), required_contrast(t["px"].get<float>())) << t.dump();
                return scene_colours(s);
            };
            // Told apart as sets: a menu built again keeps its rewarded videos' panels beside the first build's.
            const std::vector<std::string> built = colours_of(to_dark, false), switched = colours_of(to_dark, true);
            const std::set<std::string> want(built.begin(), built.end()), got(switched.begin(), switched.end());
            // Both directions are needed: this one finds colours left over from the old look, the
            // next finds colours of the new look that never appeared.
            for (const std::string& line : got) EXPECT_TRUE(want.count(line)) << "painted as no screen of that look: " << line;
            for (const std::string& line : want) EXPECT_TRUE(got.count(line)) << "missing: " << line;
        }
    }
    // Removes the global setting, so that tests run later in this process do not inherit the last
    // look.
    engine::Settings::global().erase("system.dark");
}
