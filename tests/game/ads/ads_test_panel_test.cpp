// The ads test panel scene and the analytics start-up.
#include <gtest/gtest.h>

#include "game/ads/mob_ads_network.h"
#include "game/scenes/ads_scenes.h"
#include "sdk/ads/creatives.h"
#include "ads_fixture.h"

namespace {

// The constructor opens a table with one scene, so buttons and labels are there before a test body
// runs. Names like "failCOunt" and "ShowIntersitial" must keep the scene's spelling.
struct PanelTest : ads_test::AdsFixture {
    PanelTest() {
        engine::BuildTable t;
        t.add(7, "AdsTest", game::build_ads_test_scene);
        open(std::move(t), 7);
    }
    std::string label(const char* name) { return find(name)->get_component<engine::Text>()->text; }
    // Needs a loaded rewarded ad. An ASSERT that fails in here leaves this helper alone, and the
    // calling test runs on.
    void earn() {
        ASSERT_TRUE(click("ShowRewardedAd"));
        seconds(5.2);
        ASSERT_TRUE(click(sdk::ads::kCloseButton));
        seconds(1.2); // closed, and the next rewarded ad loaded
    }
};

} // namespace

TEST_F(PanelTest, RewardButtonCountsAFailureWhileNothingIsLoaded) {
    ASSERT_TRUE(click("ShowRewardedAd"));
    EXPECT_EQ(label("failCOunt"), "1");
    EXPECT_EQ(label("successCount"), "0");
}

TEST_F(PanelTest, InitializeShowsZeroesButTheCountsCarryOn) {
    ASSERT_TRUE(click("ShowRewardedAd")); // one failure before start-up
    ASSERT_TRUE(click("InitializeAds"));
    ASSERT_TRUE(run_until([&] { return game::MobAdsNetwork::instance->initialized; }, 2.0));
    // Being initialized is not enough for earn(): this second lets the first ads load.
    seconds(1.1);
    earn();
    EXPECT_EQ(label("successCount"), "1");
    ASSERT_TRUE(click("InitializeAds"));
    // InitializeAds rewrites the labels, not the counts behind them: the next reward shows 2. The
    // earlier failure stays hidden because a success leaves the failure label at "0".
    EXPECT_EQ(label("successCount"), "0");
    EXPECT_EQ(label("failCOunt"), "0");
    earn();
    EXPECT_EQ(label("successCount"), "2");
    EXPECT_EQ(label("failCOunt"), "0");
}

TEST_F(PanelTest, BannerAndInterstitialButtonsReachTheManager) {
    ASSERT_TRUE(click("InitializeAds"));
    ASSERT_TRUE(run_until([&] { return game::MobAdsNetwork::instance->initialized; }, 2.0));
    seconds(1.1);
    EXPECT_NE(find(sdk::ads::kBannerObject), nullptr);
    ASSERT_TRUE(click("HideBanner"));
    EXPECT_EQ(find(sdk::ads::kBannerObject), nullptr);
    ASSERT_TRUE(click("ShowBanner"));
    EXPECT_NE(find(sdk::ads::kBannerObject), nullptr);
    ASSERT_TRUE(click("ShowIntersitial"));
    EXPECT_NE(find(sdk::ads::kInterstitialObject), nullptr);
    // Checked last, since the interstitial on show blocks input.
    EXPECT_TRUE(engine().input().blocked);
}

TEST_F(PanelTest, AnalyticsStartsWithTheMenuAndSendsOneDesignEvent) {
    app.reset();
    game::reset_run_state();
    // Drops what the panel scene recorded, so the two events below come from the new scene.
    analytics->take_events();
    engine::BuildTable t;
    t.add(0, "Services", game::build_ad_services);
    open(std::move(t), 0);
    auto events = analytics->take_events();
    ASSERT_EQ(events.size(), 2u);
    using Kind = sdk::analytics::RecordingAnalytics::Event::Kind;
    EXPECT_EQ(events[0].kind, Kind::Start);
    EXPECT_EQ(events[1].kind, Kind::Design);
    EXPECT_EQ(events[1].name, "eventName");
    EXPECT_DOUBLE_EQ(events[1].value, 50.0);
}
