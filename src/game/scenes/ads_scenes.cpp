// Builders of the ad services in the menu and of the ads test panel: objects, fields from settings, button wiring.
#include "game/scenes/ads_scenes.h"

#include "engine/engine.h"
#include "game/ads/ads_calling_script.h"
#include "game/ads/analytics_startup.h"
#include "game/ads/mob_ads_network.h"
#include "game/ads/rewarded_video.h"
#include "game/ads/server_icon_ad.h"
#include "game/ads/zorvan_icon_ads.h"
#include "game/ads/ad_settings.h"
#include "game/frontend/look_follow.h"
#include "game/frontend/screen_helpers.h"
#include "game/scenes/ui_kit.h"
#include "engine/ui_scale.h"

namespace game {
using engine::GameObject;
using engine::Ref;
using engine::Scene;

namespace {

// The full-screen holder of a blocking panel takes every press; the scrim under it does the dimming.
const engine::Vec4 kDim{0.0f, 0.0f, 0.0f, 0.0f};

// Both scene builders call this, so the test panel has a configured manager even when the menu has
// not been built before it. The ids are copied into the component's fields at build time, once for
// each manager object.
GameObject& ad_manager(Scene& s) {
    auto& o = s.create(kAdManagerObject);
    auto& m = o.add_component<MobAdsNetwork>();
    m.BannerID = ad_settings::BannerID();
    m.RewardedVideoId = ad_settings::RewardedVideoId();
    m.PackageName = ad_settings::PackageName();
    m.InterstitialIds = ad_settings::InterstitialIds();
    return o;
}

// A panel on a dimmed backdrop with a message, a label and one button; hidden as authored.
GameObject& reward_panel(Scene& s, GameObject& parent, Look_Follow& look, const char* name, const char* message,
                         const char* label_name, engine::Text** label, const char* button_name, const ui::Wire& collect) {
    // The backdrop's anchors run from 0 to 1, so it covers the whole canvas. It is also the object
    // returned: switching it on or off shows or hides the card, texts and button together.
    auto& backdrop = ui::panel(s, name, parent, engine::Vec2(0), engine::Vec2(1), kDim);
    auto& card = ui::dialog_box(s, "Card", backdrop, 864, 576, ui::card());
    ui::follow(look, card, ui::kCard);
    ui::follow(look, ui::label(s, "Message", card, 0.5f, 0.78f, 760, 120, message, 56.0f).game_object(), ui::kInk);
    *label = &ui::label(s, label_name, card, 0.5f, 0.52f, 600, 110, "", 80.0f);
    // The label starts empty and goes back through the out parameter, because the caller has to
    // store it beside the panel.
    ui::follow(look, (*label)->game_object(), ui::kInk);
    // The std::string makes this compare characters; two const char pointers would be compared by
    // address.
    const bool closes = name == std::string("RewardComplete_Simple"); // the special reward goes on to a level
    ui::button(s, button_name, card, 0.5f, 0.2f, 420, 130, "Collect", collect);
    // For "RewardComplete_Simple" a dismissal runs the same wire as the Collect button. For the
    // special panel the wire is empty, so its button is the one way on.
    ui::modal(backdrop, closes ? collect : ui::Wire{});
    backdrop.set_active(false);
    return backdrop;
}

// The component is created first because the panels' wires need a reference to it. The panels
// follow, and their references are stored in the component at the end.
void rewarded_video(Scene& s) {
    auto& root = ui::canvas(s, kRewardedVideoObject, 60);
    root.tag = "RewardedVideo";
    auto& rv = root.add_component<RewardedVideo>();
    // Kept across scenes: its panels follow a new look as the screens built again for it do.
    auto& look = root.add_component<Look_Follow>();
    // This is a static member, set through the class: a later build of the menu writes it again
    // for every instance, the surviving one included.
    RewardedVideo::RewardedVideoUnitID = ad_settings::RewardedVideoUnitID();
    Ref<RewardedVideo> r(&rv);
    engine::Text* simple_text = nullptr;
    engine::Text* special_text = nullptr;
    // The last argument of the wire is what Collect receives, so one method serves both panels and
    // tells them apart by "Simple" or "Special".
    auto& simple = reward_panel(s, root, look, "RewardComplete_Simple", "Thanks for watching!", "RewardText_Simple", &simple_text, "CollectSimple",
                                SNACK_WIRE(r, RewardedVideo, Collect, "Simple"));
    auto& special = reward_panel(s, root, look, "RewardComplete_Special", "Bonus coins and the next level!", "RewardText_Special",
                                 &special_text,
                                 "CollectSpecial", SNACK_WIRE(r, RewardedVideo, Collect, "Special"));
    // Built by hand and not with reward_panel, since a failed video has no reward label to fill
    // and nothing to collect.
    auto& failed = ui::panel(s, "AdFailed_Available", root, engine::Vec2(0), engine::Vec2(1), kDim);
    auto& card = ui::dialog_box(s, "Card", failed, 864, 420, ui::card());
    ui::follow(look, card, ui::kCard);
    ui::follow(look, ui::label(s, "Message", card, 0.5f, 0.7f, 760, 120, "No video right now. Try again soon.", 52.0f).game_object(),
               ui::kInk);
    Ref<GameObject> f(&failed);
    // The button and the dismissal both just hide the panel; neither calls into RewardedVideo.
    ui::button(s, "AdFailedOk", card, 0.5f, 0.25f, 360, 120, "OK", ui::set_active(f, false));
    ui::modal(failed, ui::set_active(f, false));
    failed.set_active(false);
    // Both text pointers were filled by the reward_panel calls above, so these lines must stay
    // after them.
    rv.RewardComplete_Simple = Ref<GameObject>(&simple);
    rv.RewardComplete_Special = Ref<GameObject>(&special);
    rv.RewardText_Simple = Ref<engine::Text>(simple_text);
    rv.RewardText_Special = Ref<engine::Text>(special_text);
    rv.AdFailed_Available = f;
}

// The caller must have made the more-games button already, since the fetcher keeps a reference to
// it.
void fetcher(Scene& s, GameObject& more_games) {
    auto& root = ui::canvas(s, kFetcherObject, 50);
    auto& f = root.add_component<ServerIconAD>();
    f.fetchURL = ad_settings::fetchURL();
    auto& look = root.add_component<Look_Follow>(); // kept across scenes, as the rewarded videos' panels are
    auto& panel = ui::panel(s, "AdsPanel", root, engine::Vec2(0), engine::Vec2(1), kDim);
    auto& card = ui::dialog_box(s, "Card", panel, 907, 960, ui::card());
    ui::follow(look, card, ui::kCard);
    ui::follow(look, ui::label(s, "Title", card, 0.5f, 0.9f, 700, 110, "More games", 64.0f).game_object(), ui::kInk);
    for (int i = 0; i < kIconPlacements; ++i) {
        // Two columns by two rows: slots 0 and 1 sit at (0.3, 0.62) and (0.7, 0.62), slots 2 and 3
        // at (0.3, 0.3) and (0.7, 0.3). A slot 4 would land on slot 2, so raising kIconPlacements
        // needs a new layout here.
        const float ax = i % 2 == 0 ? 0.3f : 0.7f, ay = i < 2 ? 0.62f : 0.3f;
        auto& slot = s.create("IconPlacement" + std::to_string(i), &card);
        slot.add_component<engine::UiRect>().set_box(ax, ay, 300, 300);
        slot.add_component<engine::Image>();
        slot.add_component<engine::Button>();
        // The index equals the slot's position in iconsPlacements, as both follow i; keep the two
        // in step.
        slot.add_component<ZorvanIconAds>().indexOfAd = i;
        f.iconsPlacements.emplace_back(&slot);
    }
    // The surviving fetcher is the one asked, whichever visit built this panel.
    const ui::Wire cancel = SNACK_WIRE(ServerIconAD::serverAdInstance, ServerIconAD, CancelMoreGames);
    ui::button(s, "CancelMoreGames", card, 0.5f, 0.08f, 360, 110, "Close", cancel);
    ui::modal(panel, cancel);
    panel.set_active(false);
    f.AdsPanel = Ref<GameObject>(&panel);
    // The surviving fetcher (from an earlier visit) takes this visit's button; a first visit's fetcher takes it here.
    f.moreGamesButton = Ref<GameObject>(&more_games);
    // The button is built again with each menu, so without this a surviving fetcher would still
    // refer to the previous visit's button. The test covers the case where no instance is set.
    if (auto alive = ServerIconAD::serverAdInstance) alive->moreGamesButton = Ref<GameObject>(&more_games);
}

} // namespace

void build_ad_services(Scene& s) {
    ad_manager(s);
    rewarded_video(s);
    auto& menu_canvas = ui::canvas(s, "MoreGamesCanvas", 10);
    // The window's shape is read once, at build time; the menu follows a turn of the screen by
    // being built again.
    const bool wide = engine::ui_wide(engine::Engine::current().screen_size());
    // The button comes before the fetcher, which takes it as an argument. Its wire therefore names
    // the static instance, as there is no local fetcher to refer to yet.
    auto& more = ui::button(s, kMoreGamesButton, menu_canvas, wide ? 0.88f : 0.75f, wide ? 0.22f : 0.13f, 300, 110, "More",
                            SNACK_WIRE(ServerIconAD::serverAdInstance, ServerIconAD, MoreGamesClicked));
    fetcher(s, more);
    // "More" is offered only while the feed has something to show.
    menu_canvas.add_component<PromoButtonVisibility>().Button = Ref<GameObject>(&more);
    s.create("AnalyticsStartup").add_component<AnalyticsStartup>();
}

// Of the menu's ad services only the manager is built here: no reward panels, no promotion
// fetcher.
void build_ads_test_scene(Scene& s) {
    ad_manager(s);
    auto& canvas = ui::canvas(s, "AdsTestCanvas", 0);
    ui::panel(s, "Background", canvas, engine::Vec2(0), engine::Vec2(1), {0.16f, 0.18f, 0.22f, 1.0f});
    auto& script = canvas.add_component<AdsCallingScript>();
    Ref<AdsCallingScript> a(&script);
    ui::label(s, "Title", canvas, 0.5f, 0.92f, 900, 120, "Ads test panel", 64.0f);
    struct Entry {
        const char* name;
        const char* caption;
        ui::Wire wire;
    };
    // Rows appear on screen in this order, top to bottom. The first string is the object's name,
    // the second the caption shown.
    const Entry entries[] = {
        {"InitializeAds", "Initialize", SNACK_WIRE(a, AdsCallingScript, InitializeAds)},
        {"ShowIntersitial", "Interstitial", SNACK_WIRE(a, AdsCallingScript, ShowIntersitial)},
        {"ShowBanner", "Show banner", SNACK_WIRE(a, AdsCallingScript, ShowBanner)},
        {"HideBanner", "Hide banner", SNACK_WIRE(a, AdsCallingScript, HideBanner)},
        {"ShowRewardedAd", "Rewarded", SNACK_WIRE(a, AdsCallingScript, ShowRewardedAd)},
    };
    // Five rows step down by 0.11 from 0.78 to 0.34. A sixth would be centred at 0.23, close above
    // the captions at 0.18.
    float y = 0.78f;
    for (const Entry& e : entries) {
        ui::button(s, e.name, canvas, 0.5f, y, 640, 130, e.caption, e.wire);
        y -= 0.11f;
    }
    ui::label(s, "SuccessCaption", canvas, 0.3f, 0.18f, 400, 90, "Rewards", 44.0f);
    ui::label(s, "FailCaption", canvas, 0.7f, 0.18f, 400, 90, "Failures", 44.0f);
    // The counters are labels apart from their captions, in the same columns at 0.3 and 0.7, so
    // the script's text fields hold just the number.
    script.successCount = Ref<engine::Text>(&ui::label(s, "successCount", canvas, 0.3f, 0.12f, 300, 90, "0", 56.0f));
    script.failCOunt = Ref<engine::Text>(&ui::label(s, "failCOunt", canvas, 0.7f, 0.12f, 300, 90, "0", 56.0f));
}

} // namespace game
