// The ad manager: consent passed on, offline retries, start-up, banner, interstitial rotation and events, rewarded callbacks.
#include <gtest/gtest.h>

#include "engine/prefs.h"
#include "game/ads/mob_ads_network.h"
#include "game/scenes/ads_scenes.h"
#include "game/state/pref_keys.h"
#include "sdk/ads/creatives.h"
#include "ads_fixture.h"

using game::MobAdsNetwork;
using sdk::ads::Format;
using sdk::analytics::AdAction;

namespace {

// Scene 0 holds the services under test, 7 is loaded while a manager already lives, and 2 is
// empty, so whatever is found there was carried over from an earlier scene.
engine::BuildTable services_table() {
    engine::BuildTable t;
    t.add(0, "Services", game::build_ad_services);
    t.add(2, "Other", [](engine::Scene&) {});
    t.add(7, "AdsTest", game::build_ads_test_scene);
    return t;
}

// Opens scene 0 but leaves InitializeAds to the tests, so each can change settings, preferences or
// unit ids before start-up.
struct ManagerTest : ads_test::AdsFixture {
    ManagerTest() { open(services_table(), 0); }
    MobAdsNetwork& mgr() { return *MobAdsNetwork::instance; }
    // Initialises and waits until the three first loads have answered.
    void start_up() {
        mgr().InitializeAds();
        ASSERT_TRUE(run_until([&] { return mgr().initialized; }, 2.0));
        // The fixture's ad latency is at most 1 second, so 1.1 seconds outlasts the slowest first
        // load.
        seconds(1.1);
    }
    // Taking the requests empties the network's list for every format, so a call also drops those
    // of the other formats, and the next call sees only newer ones.
    std::vector<std::string> units(Format f) {
        std::vector<std::string> out;
        for (auto& r : network().take_requests())
            if (r.format == f) out.push_back(r.unit_id);
        return out;
    }
    void show_and_close_interstitial() {
        // Needs a loaded interstitial. The close button must be there and enabled after 2.1
        // seconds, otherwise click returns false and the helper stops.
        mgr().ShowInterstitial();
        seconds(2.1);
        ASSERT_TRUE(click(sdk::ads::kCloseButton));
        seconds(1.1); // closed, the next one requested and answered
    }
};

} // namespace

TEST_F(ManagerTest, ConsentChoiceReachesThePartnersAndEveryRequest) {
    struct Case {
        std::optional<int> stored;
        std::optional<bool> switches;
        std::optional<std::string> consent_string;
        bool npa;
    };
    // No stored choice counts as a refusal for the requests (npa is sent) but leaves the partner
    // switches unset; 1 turns them on and drops npa, 2 turns them off and keeps it.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, true},
        {1, true, "1", false},
        {2, false, "0", true},
    };
    for (const Case& c : cases) {
        // The old engine goes first, since its end joins the ad network's worker; only then is the
        // run state reset.
        app.reset();
        game::reset_run_state();
        open(services_table(), 0);
        // Stored after the scene is up but before start_up, so the choice has to be picked up at
        // start-up, not at scene load.
        if (c.stored) engine().prefs().set_int(game::keys::ConsentSet, *c.stored);
        start_up();
        auto consent = network().consent();
        const std::string label = c.stored ? std::to_string(*c.stored) : "absent";
        EXPECT_EQ(consent.partner1_restrict_data_collection, c.switches) << label;
        EXPECT_EQ(consent.partner2_has_user_consent, c.switches) << label;
        EXPECT_EQ(consent.partner3_gdpr_consent, c.switches) << label;
        EXPECT_EQ(consent.partner4_gdpr_required, c.switches) << label;
        EXPECT_EQ(consent.partner4_gdpr_consent_string, c.consent_string) << label;
        EXPECT_TRUE(network().pause_app_during_full_screen());
        int manager_requests = 0;
        for (auto& r : network().take_requests()) {
            // A rewarded request without npa is skipped only where npa is expected. With consent
            // given, the two kinds look alike here, so both are checked.
            if (r.unit_id == mgr().RewardedVideoId && !r.request.extra("npa") && c.npa) continue; // the offers' own ad
            ++manager_requests;
            EXPECT_EQ(r.request.keywords, (std::vector<std::string>{"game"})) << label;
            EXPECT_EQ(r.request.extra("npa"), c.npa ? std::optional<std::string>("1") : std::nullopt) << label;
        }
        // At least the banner, the interstitial and the rewarded ad, so the loop above cannot pass
        // by finding nothing.
        EXPECT_GE(manager_requests, 3) << label;
    }
}

TEST_F(ManagerTest, OfflineStartKeepsOneRealTimeRetryPendingUntilTheConnectionIsBack) {
    settings.set("reachable", "0");
    engine().time().time_scale = 0.0f; // the retry runs in real time
    // Three calls 0.3 seconds apart, each made offline; if each left its own retry, three SDK
    // calls would follow once the connection is back.
    for (int i = 0; i < 3; ++i) {
        mgr().InitializeAds();
        seconds(0.3);
    }
    EXPECT_TRUE(mgr().initializedCalled);
    seconds(5.0);
    EXPECT_EQ(network().initialize_calls(), 0) << "no SDK call while offline";
    EXPECT_TRUE(mgr().initializedCalled) << "still offline: the retry scheduled the next one";
    settings.set("reachable", "1");
    // Long enough for one retry to come round, while a second one left over from the calls above
    // would raise the count to 2.
    seconds(5.1);
    EXPECT_EQ(network().initialize_calls(), 1) << "one pending retry, not three";
    seconds(0.5);
    EXPECT_TRUE(mgr().initialized);
    engine().time().time_scale = 1.0f;
}

TEST_F(ManagerTest, TwoStartUpsBeforeTheAnswerSetTheAdsUpOnceAndALaterOneDoesNothing) {
    // Drops what was requested while the scene loaded, so the counts below cover start-up alone.
    network().take_requests();
    mgr().InitializeAds();
    mgr().InitializeAds();
    ASSERT_TRUE(run_until([&] { return mgr().initialized; }, 2.0));
    frames(2);
    // Both calls reach the SDK because neither has been answered yet, but the ads are set up once:
    // one request per format, not two.
    EXPECT_EQ(network().initialize_calls(), 2);
    EXPECT_EQ(network().startups(), 1);
    std::map<Format, int> per_format;
    for (auto& r : network().take_requests())
        if (r.request.extra("npa")) ++per_format[r.format];
    EXPECT_EQ(per_format, (std::map<Format, int>{{Format::Banner, 1}, {Format::Interstitial, 1}, {Format::Rewarded, 1}}));
    EXPECT_EQ(mgr().interstitialCounter, 0);
    mgr().InitializeAds();
    EXPECT_EQ(network().initialize_calls(), 2);
}

TEST_F(ManagerTest, BannerCallsWaitForStartUpThenShowAndHideTheOneBottomBanner) {
    mgr().showBanner();
    mgr().HideBanner();
    // Neither call may create a banner early, nor is the show remembered as a banner object.
    EXPECT_FALSE(MobAdsNetwork::bannerView);
    start_up();
    ASSERT_NE(find(sdk::ads::kBannerObject), nullptr) << "a loaded banner shows by itself";
    mgr().HideBanner();
    EXPECT_EQ(find(sdk::ads::kBannerObject), nullptr);
    mgr().showBanner();
    EXPECT_NE(find(sdk::ads::kBannerObject), nullptr);
    EXPECT_TRUE(log.contains("HandleAdLoaded event received"));
}

TEST_F(ManagerTest, InterstitialsRotateAfterEveryCloseAndEveryFailedLoad) {
    mgr().InterstitialIds = {"inter/0", "inter/1", "inter/2"};
    start_up();
    EXPECT_EQ(units(Format::Interstitial), (std::vector<std::string>{"inter/0"}));
    // Empties the recorder, so the next comparison starts with the first interstitial shown.
    ad_actions();
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        show_and_close_interstitial();
        for (auto& u : units(Format::Interstitial)) order.push_back(u);
    }
    // inter/0 is already loaded, so the first close asks for inter/1; the third wraps from index 2
    // back to 0.
    EXPECT_EQ(order, (std::vector<std::string>{"inter/1", "inter/2", "inter/0", "inter/1"}));
    // Each round records Show when the ad opens and Undefined when it closes.
    EXPECT_EQ(ad_actions(), (std::vector<AdAction>{AdAction::Show, AdAction::Undefined, AdAction::Show, AdAction::Undefined,
                                                   AdAction::Show, AdAction::Undefined, AdAction::Show, AdAction::Undefined}));
    // A failed load moves on at once, the same way.
    network().script_next_load({false, 0.1, "shelf empty"});
    // The ad shown is inter/1, loaded before the script was set. Its close requests inter/2, which
    // takes the scripted failure, and that failure requests inter/0 and adds FailedShow.
    show_and_close_interstitial();
    EXPECT_EQ(units(Format::Interstitial), (std::vector<std::string>{"inter/2", "inter/0"}));
    EXPECT_TRUE(log.contains("HandleInterstitialFailedToLoad event received with message: shelf empty"));
    EXPECT_EQ(ad_actions(), (std::vector<AdAction>{AdAction::Show, AdAction::Undefined, AdAction::FailedShow}));
    // An index beyond the list is a next-in-rotation load.
    mgr().LoadInterstitial(5);
    // Index 5 is outside the three ids, so the load follows the last one, inter/0, with inter/1.
    EXPECT_EQ(units(Format::Interstitial), (std::vector<std::string>{"inter/1"}));
}

TEST_F(ManagerTest, ShowingWithNothingLoadedOnlySendsFailedShowAndFollowingTheAdSendsClicked) {
    start_up();
    // Start-up has loaded an ad; destroying it gives the state of having nothing to show.
    MobAdsNetwork::interstitial->destroy();
    ad_actions();
    mgr().ShowInterstitial();
    EXPECT_EQ(find(sdk::ads::kInterstitialObject), nullptr);
    EXPECT_EQ(ad_actions(), (std::vector<AdAction>{AdAction::FailedShow}));
    mgr().LoadInterstitial(0);
    seconds(1.1);
    mgr().ShowInterstitial();
    frames(2);
    ASSERT_TRUE(click(sdk::ads::kLearnMoreButton));
    frames(2);
    // The list was emptied by the earlier check, so the reload in between must have recorded
    // nothing itself.
    EXPECT_EQ(ad_actions(), (std::vector<AdAction>{AdAction::Show, AdAction::Clicked}));
    EXPECT_TRUE(log.contains("HandleInterstitialLeftApplication event received"));
}

TEST_F(ManagerTest, RewardedCallbacksFailWhenNotReadyPayOnlyOnTheRewardAndReloadAfterClose) {
    int success = 0, fail = 0;
    auto ok = [&] { ++success; };
    auto no = [&] { ++fail; };
    // Asked before start-up, so no rewarded ad exists and the fail callback runs within the call.
    mgr().ShowRewardedAd(ok, no);
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(success, 0);
    EXPECT_EQ(log.count("Rewarded ad is not ready yet"), 1);
    start_up();
    // Clears the start-up requests, so the one found after closing can only be the reload.
    network().take_requests();
    // Closed early: neither callback, and a new rewarded ad is asked for.
    mgr().ShowRewardedAd(ok, no);
    // Three seconds is enough to close the ad but too short to earn the reward; the later run
    // waits 5.2 seconds and earns it.
    seconds(3);
    ASSERT_TRUE(click(sdk::ads::kCloseButton));
    seconds(1.1);
    EXPECT_EQ(success, 0);
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(units(Format::Rewarded), (std::vector<std::string>{mgr().RewardedVideoId}));
    EXPECT_TRUE(log.contains("RewardedAdClosed event received"));
    // Watched to the end: success once.
    mgr().ShowRewardedAd(ok, no);
    seconds(5.2);
    ASSERT_TRUE(click(sdk::ads::kCloseButton));
    seconds(1.1);
    EXPECT_EQ(success, 1);
    EXPECT_EQ(fail, 1);
}

TEST_F(ManagerTest, ALaterCopyIsDestroyedAsItWakesAndTheFirstStaysTheInstance) {
    MobAdsNetwork* first = MobAdsNetwork::instance.get();
    engine().scenes().load_now(7);
    // Gives the later copy time to be removed before the managers are counted.
    frames(2);
    EXPECT_EQ(MobAdsNetwork::instance.get(), first);
    EXPECT_EQ(engine().find_objects_of_type<MobAdsNetwork>().size(), 1u);
    engine().scenes().load_now(2);
    frames(1);
    EXPECT_EQ(MobAdsNetwork::instance.get(), first) << "the manager survives scene loads";
}

TEST_F(ManagerTest, StartLogsThePackageNameAndRateUsOpensTheEncodedStorePage) {
    EXPECT_TRUE(log.contains("Package Name IS :" + mgr().PackageName));
    mgr().PackageName = "com.x y&z";
    mgr().RateUs();
    // The space becomes %20 and the ampersand %26, which would otherwise end the id parameter;
    // dots stay as they are.
    EXPECT_EQ(app->platform().take_opened_urls(), (std::vector<std::string>{"market://details?id=com.x%20y%26z"}));
    app.reset();
    game::reset_run_state();
    engine::BuildTable t;
    // A manager added bare, with no fields filled in by a scene builder, takes the path that logs
    // the missing package name.
    t.add(0, "Manager", [](engine::Scene& s) { s.create("M").add_component<MobAdsNetwork>(); });
    open(std::move(t), 0);
    EXPECT_TRUE(log.contains("Enter a valid package name in inspector view!"));
}
