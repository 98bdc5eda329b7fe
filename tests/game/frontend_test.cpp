// Front end on the real scenes: consent and menu, settings, exit, level and mode selection, the shop,
// ingredient looks, and a whole road from a fresh install through a level and a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/frontend/script_item_selection.h"
#include "game/frontend/script_level_selection.h"
#include "game/frontend/script_menu.h"
#include "game/frontend/script_mode_selection.h"
#include "game/level/level_manager.h"
#include "game/play/ingridients.h"
#include "game/ads/server_icon_ad.h"
#include "game/scenes/ads_scenes.h"
#include "game/scenes/sprites.h"
#include "game/state/game_manager.h"
#include "sdk/ads/ads.h"
#include "tools/lab_drive.h"
#include "tools/lab_play.h"

using namespace lab;

namespace {
struct Front : ::testing::Test {
    std::unique_ptr<Session> s;
    std::unique_ptr<Driver> d;
    void open(int scene, std::string data_dir = "") {
        d.reset();
        s.reset();
        SessionOptions o;
        o.scene = scene;
        o.seed = 5;
        o.data_dir = std::move(data_dir);
        s = std::make_unique<Session>(o);
        d = std::make_unique<Driver>(*s);
    }
    template <class T>
    T& controller() {
        return *s->engine().find_objects_of_type<T>().front();
    }
    bool active(const std::string& name) {
        auto j = d->dump();
        for (auto& a : j["active"])
            if (a == name) return true;
        return false;
    }
    void frames(int n) { s->app().frames(n); }
    engine::PrefStore& prefs() { return s->engine().prefs(); }
    // Waits for the scene at `index` to be loaded and started.
    bool wait_for_scene(int index, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            auto* sc = s->engine().scenes().active_scene();
            if (sc && sc->build_index() == index && !s->engine().scenes().load_pending()) {
                frames(1);
                return true;
            }
            frames(1);
        }
        return false;
    }
};
} // namespace

TEST_F(Front, FirstRunAsksForConsentPlaysMusicAndRequestsTheBannerOneSecondAfterTheAnswer) {
    open(0);
    auto j = d->dump();
    auto sounds = j["sounds"].get<std::vector<std::string>>();
    EXPECT_TRUE(active("Concent"));
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "BG_Music"), sounds.end());
    s->app().seconds(3);
    EXPECT_EQ(sdk::ads::network().initialize_calls(), 0) << "no banner until the question is answered";
    ASSERT_TRUE(d->click("Script_Menu.Concent_Agree()"));
    EXPECT_EQ(prefs().get_int("Concent"), 1);
    EXPECT_EQ(prefs().get_int("ConsentSet"), 1);
    frames(59);
    EXPECT_EQ(sdk::ads::network().initialize_calls(), 0);
    frames(2);
    EXPECT_EQ(sdk::ads::network().initialize_calls(), 1);
}

TEST_F(Front, ToggleImagesFollowTheStoredKeysAndEachToggleClicksOnce) {
    open(0);
    auto& m = controller<game::Script_Menu>();
    auto sprite_of = [](const engine::Ref<engine::Button>& b) { return b->game_object().get_component<engine::Image>()->sprite; };
    prefs().set_int("Music", 1);
    frames(1);
    EXPECT_EQ(sprite_of(m.Music), game::sprite::MusicOff);
    prefs().set_int("Sound", 1);
    frames(1);
    EXPECT_EQ(sprite_of(m.Sound), game::sprite::SoundOff);
    d->dump();
    m.SoundHandler(); // off -> on: the first click is silent, the second sounds
    auto j = d->dump();
    auto sounds = j["sounds"].get<std::vector<std::string>>();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "clickSound"), 1);
    EXPECT_EQ(j["vibrations"].size(), 1u);
    EXPECT_EQ(prefs().get_int("Sound"), 0);
    m.MusicHandler(); // off -> on: the music starts
    EXPECT_EQ(prefs().get_int("Music"), 0);
    EXPECT_TRUE(m.BG_Music->is_playing());
    m.MusicHandler(); // on -> off: every active source stops, the click included
    EXPECT_FALSE(m.BG_Music->is_playing());
    EXPECT_FALSE(m.clickSound->is_playing());
}

TEST_F(Front, EscapeOpensTheExitDialogOnceAndNotWhileLoading) {
    open(0);
    ASSERT_TRUE(d->tap("NoThanks"));
    engine::LogCapture log;
    auto& p = s->app().platform();
    p.key(engine::Key::Escape, true);
    frames(3);
    EXPECT_TRUE(active("Exit"));
    EXPECT_EQ(log.count("Exit"), 1);
    EXPECT_GE(log.count("excape"), 3);
    p.key(engine::Key::Escape, false);
    frames(1);
    d->click("Script_Menu.ExitNo()");
    d->click("Script_Menu.LoadScene(2)");
    p.key(engine::Key::Escape, true);
    frames(2);
    EXPECT_FALSE(active("Exit")) << "a load is running";
}

// The first run asks for consent before anything else: no press around the question and no Escape
// gets past it, and nothing beneath it runs.
TEST_F(Front, TheConsentQuestionHoldsEveryPressAndEscape) {
    open(0);
    ASSERT_TRUE(active("Concent"));
    auto& p = s->app().platform();
    for (const char* name : {"Play", "Levels", "Shop", "Inventory", "SettingsButton", "Rate", "PrivacyButton",
                             "FreeCoins", "BonusLevel", "SkipLevel"}) {
        // A real press and release at the button's centre, unless one of the question's own answers lies there.
        std::optional<engine::ScreenRect> at;
        bool on_answer = false;
        const auto buttons = d->dump()["buttons"];
        for (auto& b : buttons) {
            engine::ScreenRect r{b["rect"][0], b["rect"][1], b["rect"][2], b["rect"][3]};
            if (b["name"] == name) at = r;
        }
        if (!at) ADD_FAILURE() << "no button " << name;
        if (!at) continue;
        const engine::Vec2 c(at->x + at->w / 2, at->y + at->h / 2);
        for (auto& b : buttons) {
            engine::ScreenRect r{b["rect"][0], b["rect"][1], b["rect"][2], b["rect"][3]};
            if ((b["name"] == "Agree" || b["name"] == "NoThanks") && r.contains(c)) on_answer = true;
        }
        if (on_answer) continue;
        p.press(c);
        frames(1);
        p.release();
        frames(150); // long enough for a load or a video to show  // long enough for a load or a video to show
        auto j = d->dump();
        EXPECT_EQ(j["scene"], 0) << name;
        EXPECT_TRUE(j["opened_urls"].empty()) << name;
        for (const char* hidden : {"settings", "Privacy", "_Inventory", "Exit", "Loading", "AdsPanel",
                                   "RewardComplete_Simple", "RewardComplete_Special", "AdFailed_Available"})
            EXPECT_FALSE(active(hidden)) << hidden << " opened by " << name;
        EXPECT_TRUE(active("Concent")) << name;
        EXPECT_NE(prefs().get_int("Concent"), 1);
    }
    p.key(engine::Key::Escape, true);
    frames(3);
    p.key(engine::Key::Escape, false);
    frames(1);
    EXPECT_TRUE(active("Concent"));
    EXPECT_FALSE(active("Exit")) << "no exit dialog over the question";
    ASSERT_TRUE(d->tap("Agree"));
    EXPECT_FALSE(active("Concent"));
    EXPECT_EQ(prefs().get_int("ConsentSet"), 1);
}

// A panel that is up takes the presses meant for what lies beneath it, and Escape closes the topmost
// panel (once per press of the key) before it ever reaches the screen.
TEST_F(Front, EscapeClosesTheTopmostPanelAndPressesStayOnIt) {
    open(0);
    ASSERT_TRUE(d->tap("NoThanks"));
    auto& p = s->app().platform();
    auto escape = [&] {
        p.key(engine::Key::Escape, true);
        frames(3); // held over several frames
        p.key(engine::Key::Escape, false);
        frames(1);
    };
    ASSERT_TRUE(d->tap("SettingsButton"));
    ASSERT_TRUE(active("settings"));
    d->tap("Inventory"); // beneath the settings panel (its Close lies over it)
    EXPECT_FALSE(active("_Inventory")) << "My looks opened over the settings";
    if (!active("settings")) ASSERT_TRUE(d->tap("SettingsButton"));
    d->tap("Today"); // beneath the settings panel's top, where it shows nothing to press
    frames(2);
    EXPECT_FALSE(active("Loading")) << "today's board loading beneath the settings";
    escape();
    EXPECT_FALSE(active("settings"));
    EXPECT_FALSE(active("Exit")) << "the key closed the panel; the screen did not see it";
    escape();
    EXPECT_TRUE(active("Exit")) << "with no panel up the screen's own Escape opens the exit dialog";
    d->tap("Play");
    frames(150);
    EXPECT_EQ(d->dump()["scene"], 0) << "Play beneath the exit dialog";
    escape();
    EXPECT_FALSE(active("Exit")) << "Escape on the exit dialog stays";
    EXPECT_FALSE(controller<game::Script_Menu>().isExit);
}

TEST_F(Front, AnEscapeTapWithinOneFrameOpensTheExitDialog) {
    // Held over frames, and down and up before the next frame (a quick key tap on a slow frame, a back gesture).
    for (int held : {3, 0}) {
        open(0);
        ASSERT_TRUE(d->tap("NoThanks"));
        auto& p = s->app().platform();
        p.key(engine::Key::Escape, true);
        frames(held);
        p.key(engine::Key::Escape, false);
        frames(2);
        EXPECT_TRUE(active("Exit")) << "Escape held for " << held << " frames";
    }
}

TEST_F(Front, AdHandlerSetsAtMostOneRewardFlagAndAlwaysAsksForAVideo) {
    open(0);
    auto& m = controller<game::Script_Menu>();
    auto& gm = game::Game_Manager::Instance();
    struct Case {
        const char* call;
        bool simple, special, skip;
    };
    for (const Case& c : {Case{"Simple_Reward", true, false, false}, Case{"Special_Reward", false, true, false},
                          Case{"Skip_Reward", false, false, true}, Case{"anything", false, false, false}}) {
        gm.SimpleReward = gm.SpecialReward = gm.SkipReward = true;
        engine::LogCapture log;
        m.Ad_Handler(c.call);
        EXPECT_EQ(gm.SimpleReward, c.simple) << c.call;
        EXPECT_EQ(gm.SpecialReward, c.special) << c.call;
        EXPECT_EQ(gm.SkipReward, c.skip) << c.call;
        EXPECT_FALSE(log.texts().empty()) << "the video request is logged either way: " << c.call;
    }
}

TEST_F(Front, LevelSwitchesAloneAndTogetherFirstLevelForcedOpenTraysAsARing) {
    open(2);
    auto& c = controller<game::Script_LevelSelection>();
    EXPECT_EQ(c.Level.size(), 60u);
    EXPECT_EQ(c.Level_Tray.size(), 5u);
    auto usable = [&](int i) { return c.Level[static_cast<std::size_t>(i)]->interactable; };
    EXPECT_TRUE(usable(59)) << "this screen opens every level";
    struct Case {
        bool lock, unlock, limited;
        int count;
        std::vector<int> open; // levels usable afterwards among 0..13
    };
    for (const Case& k : {Case{true, false, false, 0, {0}}, Case{false, false, true, 5, {0, 1, 2, 3, 4}},
                          Case{true, true, false, 0, {0, 1, 2, 3, 4}}, Case{false, false, true, 61, {0, 1, 2, 3, 4}}}) {
        c.Lock_Levels = k.lock;
        c.Unlock_Levels = k.unlock;
        c.Unlock_Limited = k.limited;
        c.No_Of_Levels = k.count;
        c.start();
        std::vector<int> got;
        for (int i = 0; i < 14; ++i)
            if (usable(i)) got.push_back(i);
        EXPECT_EQ(got, k.open);
        EXPECT_EQ(c.Level[1]->game_object().child(0)->active_self(), !usable(1)) << "the lock covers a locked level";
    }
    prefs().set_int("Unlocked_3", 2);
    c.Lock_Levels = c.Unlock_Levels = c.Unlock_Limited = false;
    c.start();
    EXPECT_FALSE(usable(3)) << "2 counts as locked";
    // Trays form a ring.
    c.index = 0;
    c.Previous();
    EXPECT_EQ(c.index, 4);
    c.Next();
    EXPECT_EQ(c.index, 0);
    EXPECT_TRUE(c.Level_Tray[0]->active_self());
    EXPECT_FALSE(c.Level_Tray[4]->active_self());
    // The marker is a bar inside the tile: nothing like the keyboard's ring, a frame around the tile.
    const auto& marker = *c.Level[7]->game_object().child(1);
    const engine::ScreenRect tile = c.Level[7]->game_object().get_component<engine::UiRect>()->rect();
    const engine::ScreenRect bar = marker.get_component<engine::UiRect>()->rect();
    EXPECT_EQ(marker.get_component<engine::Image>()->outline, 0.0f) << "no frame";
    EXPECT_TRUE(bar.x > tile.x && bar.y > tile.y && bar.x + bar.w < tile.x + tile.w && bar.y + bar.h < tile.y + tile.h)
        << "inside the tile";
    EXPECT_LT(bar.h, 0.2f * tile.h);
    // The screen opens on the page holding the stored level.
    for (auto [level, page] : {std::pair{0, 0}, std::pair{11, 0}, std::pair{12, 1}, std::pair{30, 2}, std::pair{59, 4}, std::pair{500, 4}}) {
        prefs().set_int("MySelected_Level", level);
        c.start();
        EXPECT_EQ(c.index, page) << level;
        for (int t = 0; t < 5; ++t) EXPECT_EQ(c.Level_Tray[static_cast<std::size_t>(t)]->active_self(), t == page) << level;
    }
    // A stored level past the list shows no marker.
    c.Set_Level(7);
    EXPECT_TRUE(c.Level[7]->game_object().child(1)->active_self());
    prefs().set_int("MySelected_Level", 75);
    c.Selected_Status();
    for (auto& b : c.Level) EXPECT_FALSE(b->game_object().child(1)->active_self());
}

TEST_F(Front, ModeZeroLoadsThreeModeOneLoadsFourAnotherModeLoadsNothing) {
    struct Case {
        int mode;
        int scene; // -1: nothing loads
    };
    for (const Case& k : {Case{0, 3}, Case{1, 4}, Case{2, -1}}) {
        open(5);
        auto& c = controller<game::Script_ModeSelection>();
        prefs().set_int("MySelected_Mode", k.mode);
        c.LoadScene();
        s->app().seconds(2.1);
        frames(4);
        int now = s->engine().scenes().active_scene()->build_index();
        EXPECT_EQ(now, k.scene < 0 ? 5 : k.scene) << "mode " << k.mode;
    }
}

// A locked look says what it takes (the next unlock's price) and a tap on it changes nothing; an owned one
// shows only its name. (That the padlock stands clear of the name is the UI audit's.)
TEST_F(Front, ALockedLookSaysWhatItTakesAndATapOnItChangesNothing) {
    open(6);
    auto& c = controller<game::Script_ItemSelection>();
    auto cost = [&](int i) -> engine::GameObject* {
        for (auto* t : c.Item[static_cast<std::size_t>(i)]->game_object().transform().children())
            if (t->game_object().name == "Cost") return &t->game_object();
        return nullptr;
    };
    ASSERT_TRUE(cost(1));
    EXPECT_TRUE(cost(1)->active_self());
    EXPECT_EQ(cost(1)->get_component<engine::Text>()->text, "Unlock: 100");
    EXPECT_FALSE(cost(0)->active_self()) << "the first look is owned";
    const int chosen = prefs().get_int("MySelected_Item");
    ASSERT_TRUE(d->tap("Item3"));
    EXPECT_EQ(prefs().get_int("MySelected_Item"), chosen);
    prefs().set_int("MyBalance", 100);
    frames(1);
    c.UnlockRandom();
    int bought = -1;
    for (int i = 1; i < 8; ++i)
        if (prefs().get_int("Unlocked_Item" + std::to_string(i)) == 1) bought = i;
    ASSERT_GT(bought, 0);
    EXPECT_FALSE(cost(bought)->active_self()) << "a bought look says no price";
    EXPECT_EQ(cost(bought == 1 ? 2 : 1)->get_component<engine::Text>()->text, "Unlock: 125") << "the next price";
}

TEST_F(Front, ShopPricesRiseAndAPurchaseAlwaysEndsOnALockedLook) {
    open(6);
    auto& c = controller<game::Script_ItemSelection>();
    EXPECT_EQ(c.Item.size(), 8u);
    EXPECT_EQ(c.Price_Text->text, "100");
    EXPECT_FALSE(c.Unlock->interactable);
    EXPECT_FALSE(c.Notification->active_self());
    prefs().set_int("MyBalance", 100);
    frames(1);
    EXPECT_TRUE(c.Unlock->interactable) << "coins earned elsewhere enable the button on the next frame";
    c.UnlockRandom();
    EXPECT_EQ(prefs().get_int("MyBalance"), 0);
    EXPECT_EQ(prefs().get_int("Unlocked_ItemCount"), 1);
    EXPECT_EQ(c.Price_Text->text, "125");
    int owned = 0;
    for (int i = 1; i < 8; ++i) owned += prefs().get_int("Unlocked_Item" + std::to_string(i)) == 1;
    EXPECT_EQ(owned, 1);
    // Everything but look 5 owned: the purchase always ends there, however many draws it takes.
    for (int i = 0; i < 8; ++i) prefs().set_int("Unlocked_Item" + std::to_string(i), i == 5 ? 0 : 1);
    c.Unlocked_ItemCount = 6;
    prefs().set_int("MyBalance", 1000);
    c.MyBalance = 1000;
    c.Item_Price = 250;
    c.UnlockRandom();
    EXPECT_EQ(prefs().get_int("Unlocked_Item5"), 1);
    EXPECT_EQ(prefs().get_int("MyBalance"), 750);
    // All bought and enough coins: the button is off and the price hidden.
    EXPECT_FALSE(c.Unlock->interactable);
    EXPECT_FALSE(c.Price_Text->game_object().active_self());
    c.UnlockRandom();
    EXPECT_EQ(prefs().get_int("MyBalance"), 750) << "nothing left to buy: no charge";
    // The price formula up to 1200, then kept.
    prefs().set_int("Unlocked_ItemCount", 44);
    c.start();
    EXPECT_EQ(c.Item_Price, 1200);
    prefs().set_int("Unlocked_ItemCount", 45);
    c.start();
    EXPECT_EQ(c.Item_Price, 1200);
    // Test and reset switches act on the next frame and clear themselves.
    c.IsTesting = true;
    frames(1);
    EXPECT_EQ(prefs().get_int("MyBalance"), 999999);
    EXPECT_FALSE(c.IsTesting);
    c.Reset = true;
    frames(1);
    EXPECT_EQ(prefs().get_int("MyBalance"), 0);
    EXPECT_EQ(prefs().get_int("Unlocked_ItemCount"), 0);
    EXPECT_EQ(prefs().get_int("Unlocked_Item0"), 1);
    EXPECT_EQ(prefs().get_int("Unlocked_Item5"), 0);
}

TEST_F(Front, PiecesShowOnlyOwnedLooksAndLookZeroWhenNoneIsOwned) {
    for (int owned_case = 0; owned_case < 3; ++owned_case) {
        open(0);
        for (int i = 0; i < 8; ++i) prefs().set_int("Unlocked_Item" + std::to_string(i), 0);
        if (owned_case == 1) prefs().set_int("Unlocked_Item3", 1);
        if (owned_case == 2) {
            prefs().set_int("Unlocked_Item2", 1);
            prefs().set_int("Unlocked_Item6", 2); // 2 counts as locked
            prefs().set_int("Unlocked_Item7", 1);
        }
        prefs().set_int("MySelected_Level", 150);
        s->engine().scenes().load_now(3);
        frames(1);
        std::set<std::string> shown;
        for (auto* ing : s->engine().find_objects_of_type<game::Ingridients>()) {
            int visible = 0;
            for (auto* look : ing->transform().children())
                if (look->game_object().active_self() && !look->game_object().pending_destroy()) {
                    ++visible;
                    shown.insert(look->game_object().name);
                }
            EXPECT_EQ(visible, 1);
        }
        std::set<std::string> want = owned_case == 0 ? std::set<std::string>{"Look0"}
                                     : owned_case == 1 ? std::set<std::string>{"Look3"}
                                                        : std::set<std::string>{"Look2", "Look7"};
        EXPECT_TRUE(std::includes(want.begin(), want.end(), shown.begin(), shown.end())) << owned_case;
    }
}

TEST_F(Front, FreshInstallToTheSecondLevelAndARestartKeepsEverything) {
    engine::Log::set_stderr_enabled(false);
    auto dir = std::filesystem::temp_directory_path() / "snack-road";
    std::filesystem::remove_all(dir);
    open(0, dir.string());
    ASSERT_TRUE(d->click("Script_Menu.Concent_NoThanks()"));
    prefs().set_int("MyBalance", 120);
    prefs().set_int("Sound", 1);
    frames(70);
    ASSERT_TRUE(d->click("Script_Menu.LoadScene(5)"));
    ASSERT_TRUE(wait_for_scene(5));
    ASSERT_TRUE(d->click("Script_ModeSelection.Set_Mode(0)"));
    ASSERT_TRUE(d->click("Script_ModeSelection.LoadScene()"));
    ASSERT_TRUE(wait_for_scene(3));
    auto r = autoplay(*s, *d);
    ASSERT_TRUE(r.ok) << r.failure;
    std::string failure;
    ASSERT_TRUE(go_to_next_level(*s, *d, failure)) << failure;
    EXPECT_EQ(game::levelManager::Instance->level_id, 1);
    EXPECT_EQ(prefs().get_int("MyBalance"), 145);
    s->app().frame();
    // A restart: a new process would have none of the run's statics and reads the store afresh.
    open(0, dir.string());
    EXPECT_EQ(prefs().get_int("MySelected_Level"), 1);
    EXPECT_EQ(prefs().get_int("MyBalance"), 145);
    EXPECT_EQ(prefs().get_int("Sound"), 1);
    EXPECT_EQ(prefs().get_int("Concent"), 1);
    EXPECT_TRUE(active("menu")) << d->dump()["active"].dump();
    EXPECT_FALSE(active("Concent")) << "no consent question on the second run";
    d.reset();
    s.reset();
    std::filesystem::remove_all(dir);
    engine::Log::set_stderr_enabled(true);
}

// The menu keeps the coin balance in view, its speaker shows the sound setting, and "More" is offered only
// while the promotion feed has entries.
TEST_F(Front, TheMenuShowsTheBalanceTheSoundStateAndMoreOnlyWithEntries) {
    open(0);
    ASSERT_TRUE(d->tap("NoThanks"));
    prefs().set_int("MyBalance", 75);
    prefs().set_int("Sound", 1);
    frames(1);
    auto* balance = s->engine().find("Balance");
    ASSERT_TRUE(balance);
    EXPECT_EQ(balance->get_component<engine::Text>()->text, "75");
    auto* speaker = s->engine().find("SettingsButton");
    ASSERT_TRUE(speaker);
    EXPECT_EQ(speaker->get_component<engine::Image>()->sprite, game::sprite::SoundOff);
    prefs().set_int("Sound", 0);
    frames(1);
    EXPECT_EQ(speaker->get_component<engine::Image>()->sprite, game::sprite::SoundOn);
    EXPECT_FALSE(active(game::kMoreGamesButton)) << "no entries, no More";
    auto f = game::ServerIconAD::serverAdInstance;
    ASSERT_TRUE(f);
    game::IconAd ad;
    ad.active = true;
    f->fetchedAds.push_back(ad);
    frames(1);
    EXPECT_TRUE(active(game::kMoreGamesButton));
}

// The shop opened from a level goes back to that level, and it marks the look in use as it opens.
TEST_F(Front, TheShopReturnsToTheLevelItWasOpenedFromAndMarksTheLookInUse) {
    open(0);
    prefs().set_int("MySelected_Level", 4);
    prefs().set_int("MySelected_Item", 0);
    s->engine().scenes().load_now(3);
    frames(2);
    if (auto lm = game::levelManager::Instance; lm && lm->Tutorial_Panel) d->click("levelManager.Tutorial_Ok()");
    frames(1);
    ASSERT_TRUE(d->tap("_Inventory"));
    ASSERT_TRUE(wait_for_scene(6));
    auto& shop = controller<game::Script_ItemSelection>();
    ASSERT_GE(shop.Item.size(), 2u);
    EXPECT_TRUE(shop.Item[0]->game_object().transform().child(1)->game_object().active_self()) << "look 0 marked on entry";
    ASSERT_TRUE(d->tap("Back"));
    ASSERT_TRUE(wait_for_scene(3));
    ASSERT_TRUE(game::levelManager::Instance);
    EXPECT_EQ(game::levelManager::Instance->level_id, 4) << "back in the level the shop was opened from";
    // A new run forgets where the last one opened the shop from: opened directly, its back goes to the menu.
    open(6);
    ASSERT_TRUE(d->tap("Back"));
    EXPECT_TRUE(wait_for_scene(0));
}

// A window that turns lays each screen out again within a frame or two: the menu screens are built anew for the
// new shape, the same as a fresh start on it; a level keeps its board and moves its buttons beside it.
TEST(Turn, EveryScreenIsLaidOutForTheWindowItTurnsTo) {
    auto rects = [](lab::Driver& d) {
        std::map<std::string, nlohmann::json> out;
        const nlohmann::json j = d.dump();
        for (auto& b : j["buttons"]) out[b["name"].get<std::string>() + " " + b["calls"].get<std::string>()] = b["rect"];
        return out;
    };
    engine::Log::set_stderr_enabled(false);
    for (int scene : {0, 2, 5, 6, 3}) {
        SCOPED_TRACE(scene);
        lab::SessionOptions fresh;
        fresh.scene = scene;
        fresh.level = 12;
        fresh.seed = 3;
        fresh.width = 844;
        fresh.height = 390;
        std::map<std::string, nlohmann::json> expected;
        {
            lab::Session s(fresh);
            lab::Driver d(s);
            s.app().frames(30);
            expected = rects(d);
        }
        lab::SessionOptions o = fresh;
        o.width = 390;
        o.height = 844;
        lab::Session s(o);
        lab::Driver d(s);
        s.app().frames(30);
        const auto board = s.position();
        ASSERT_NE(rects(d), expected);
        s.app().platform().set_screen_size({844, 390});
        s.app().frames(3);
        EXPECT_EQ(rects(d), expected);
        if (scene == 3) {
            EXPECT_EQ(s.position().cells.size(), board.cells.size());
            EXPECT_TRUE(game::levelManager::Instance) << "the level stays";
        }
    }
    engine::Log::set_stderr_enabled(true);
}

// A turn builds the screen anew; what the player had open comes with it: the settings panel, the exit dialog, and
// the code panel with its half-typed code.
TEST(FrontTurn, ATurnKeepsOpenPanelsAndTypedText) {
    struct Case {
        int scene;
        std::vector<std::string> clicks;
        const char* panel;
    };
    const std::vector<Case> cases = {
        {0, {"Script_Menu.Concent_NoThanks()", "Script_Menu.Setting()"}, "settings"},
        {0, {"Script_Menu.Concent_NoThanks()", "Script_Menu.Policy()"}, "Privacy"},
        {2, {"Board_Code_Entry.Open()", "Board_Code_Entry.Type('1')", "Board_Code_Entry.Type('2')", "Board_Code_Entry.Type('-')"}, "Code_Panel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        lab::SessionOptions o;
        o.scene = c.scene;
        o.width = 390;
        o.height = 844;
        lab::Session s(o);
        lab::Driver d(s);
        s.app().frames(5);
        for (const std::string& call : c.clicks) {
            ASSERT_TRUE(d.click(call)) << call;
            s.app().frames(1);
        }
        for (glm::ivec2 size : {glm::ivec2{844, 390}, glm::ivec2{390, 844}}) {
            s.app().platform().set_screen_size(size);
            s.app().frames(3);
            ASSERT_NE(s.engine().find(c.panel), nullptr) << "the panel is up after the turn to " << size.x << "x" << size.y;
            if (c.scene == 2) EXPECT_EQ(s.engine().find("Code_Field")->get_component<engine::Text>()->text, "12-");
        }
        // Closed, it stays closed over the next turn.
        s.app().platform().key(engine::Key::Escape, true);
        s.app().frames(1);
        s.app().platform().key(engine::Key::Escape, false);
        s.app().frames(1);
        EXPECT_EQ(s.engine().find(c.panel), nullptr) << "Escape closes it";
        s.app().platform().set_screen_size({844, 390});
        s.app().frames(3);
        EXPECT_EQ(s.engine().find(c.panel), nullptr) << "a closed panel is not brought back";
    }
}

// A screen on an upright phone, five frames in.
struct Upright {
    static lab::SessionOptions options(int scene) {
        lab::SessionOptions o;
        o.scene = scene;
        o.width = 390;
        o.height = 844;
        return o;
    }
    explicit Upright(int scene) : s(options(scene)), d(s) { s.app().frames(5); }
    lab::Session s;
    lab::Driver d;
};

// ... and the page of levels the player had turned to.
TEST(FrontTurn, ATurnKeepsThePageOfLevels) {
    Upright u(2);
    auto& [s, d] = u;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(d.click("Script_LevelSelection.Next()"));
        s.app().frames(1);
    }
    auto shown = [&] {
        std::vector<std::string> out;
        for (int t = 0; t < 16; ++t)
            if (auto* tray = s.engine().find("Tray" + std::to_string(t))) out.push_back(tray->name);
        return out;
    };
    ASSERT_EQ(shown(), std::vector<std::string>{"Tray2"});
    for (glm::ivec2 size : {glm::ivec2{844, 390}, glm::ivec2{390, 844}}) {
        s.app().platform().set_screen_size(size);
        s.app().frames(3);
        EXPECT_EQ(shown(), std::vector<std::string>{"Tray2"}) << "after the turn to " << size.x << "x" << size.y;
    }
    ASSERT_TRUE(d.click("Script_LevelSelection.Next()")) << "and the pages go on from there";
    s.app().frames(1);
    EXPECT_EQ(shown(), std::vector<std::string>{"Tray3"});
}

// ... and the menu's music goes on from where it was instead of starting again.
TEST(FrontTurn, ATurnKeepsTheMenusMusicGoing) {
    Upright u(0);
    auto& [s, d] = u;
    ASSERT_TRUE(d.click("Script_Menu.Concent_NoThanks()"));
    s.app().seconds(3.0);
    auto music = [&] { return s.engine().find("BG_Music")->get_component<engine::AudioSource>(); };
    ASSERT_TRUE(music()->is_playing());
    const double before = music()->time();
    ASSERT_GT(before, 2.5);
    s.app().platform().set_screen_size({844, 390});
    s.app().frames(3);
    ASSERT_TRUE(music()->is_playing());
    EXPECT_NEAR(music()->time(), before + 3.0 / 60.0, 0.1) << "the turned screen's music";
}

// The ads answer can be changed later from the privacy panel, both ways: the stored answer, the line the panel
// shows, the partners' switches and the next ad requests follow it.
TEST_F(Front, TheAdsConsentCanBeChangedFromThePrivacyPanel) {
    open(0);
    ASSERT_TRUE(d->tap("NoThanks"));
    s->app().seconds(3.0); // the ads start a second after the answer
    EXPECT_EQ(prefs().get_int("ConsentSet"), 2);
    ASSERT_TRUE(d->tap("PrivacyButton"));
    frames(1);
    auto line = [&] { return d->dump()["texts"]["Consent_Text"].get<std::string>(); };
    EXPECT_EQ(line(), "Ads chosen for you: no");
    auto& net = sdk::ads::network();
    net.take_requests();
    ASSERT_TRUE(d->tap("ConsentChange"));
    EXPECT_EQ(prefs().get_int("ConsentSet"), 1);
    EXPECT_EQ(line(), "Ads chosen for you: yes");
    EXPECT_EQ(net.consent().partner2_has_user_consent, true);
    auto requests = net.take_requests();
    ASSERT_FALSE(requests.empty()) << "the held interstitial is asked for again";
    for (auto& r : requests) EXPECT_FALSE(r.request.extra("npa")) << "personalised from now on";
    ASSERT_TRUE(d->tap("ConsentChange"));
    EXPECT_EQ(prefs().get_int("ConsentSet"), 2);
    EXPECT_EQ(line(), "Ads chosen for you: no");
    EXPECT_EQ(net.consent().partner2_has_user_consent, false);
    bool npa = false;
    for (auto& r : net.take_requests()) npa |= r.format == sdk::ads::Format::Interstitial && r.request.extra("npa").has_value();
    EXPECT_TRUE(npa);
    ASSERT_TRUE(d->tap("Accept"));
    frames(1);
    EXPECT_FALSE(active("Privacy"));
}
