// The run record: every value the game's classes keep for the run lives in it, and one reset starts them all afresh.
#include <gtest/gtest.h>

#include "engine/audio.h"
#include "game/ads/mob_ads_network.h"
#include "game/ads/rewarded_video.h"
#include "game/ads/server_icon_ad.h"
#include "game/board/graph_creation.h"
#include "game/frontend/script_item_selection.h"
#include "game/level/camera_properties_check.h"
#include "game/level/level_manager.h"
#include "game/level/sound_manager.h"
#include "game/state/game_manager.h"
#include "tools/lab_session.h"

namespace {
using namespace game;

// A gameplay scene with the menu's survivors beside it, so every reference of the record can name a live object.
struct RunRecord : ::testing::Test {
    // The session has to be declared ahead of holder, because members are initialised in
    // declaration order and holder's initialiser already asks the session for its engine and
    // active scene.
    lab::Session s{[] {
        lab::SessionOptions o;
        o.level = 12;
        o.seed = 3;
        return o;
    }()};
    // Only a reference is kept, bound to the object the active scene's create returned, so
    // components added through it in a test go onto an object of the running scene.
    engine::GameObject& holder = s.engine().scenes().active_scene()->create("Survivors");
};

TEST_F(RunRecord, TheClassesValuesAreTheRecordsOwn) {
    // Each value is written from one side and read from the other: 6 goes in through the class and
    // comes out of the record, then 4.5 goes in through the record and comes out of the class. A
    // second copy on either side would fail one of the two.
    Script_ItemSelection::SetReturnScene(6);
    EXPECT_EQ(Game_Manager::Instance().item_selection.ReturnScene, 6);
    Game_Manager::Instance().camera_properties_check.cameraSize = 4.5f;
    EXPECT_EQ(CameraPropertiesCheck::cameraSize, 4.5f);
    EXPECT_EQ(levelManager::Instance.get(), Game_Manager::Instance().level_manager.Instance.get());
    // The record is reached through static calls and not through the fixture, so the 6 and the 4.5
    // are taken out again before the test ends.
    reset_run_state();
}

// Values are moved away from their starting state before the reset, since a check made afterwards
// on a value nobody had set would pass even if the reset skipped it.
TEST_F(RunRecord, OneResetStartsEveryValueAfresh) {
    // The start puts the level controller, the generator and the camera's size in the record by itself.
    ASSERT_TRUE(levelManager::Instance);
    ASSERT_TRUE(Graph_Creation::Current);
    ASSERT_GT(CameraPropertiesCheck::cameraSize, 0.0f);
    // One audio source serves for both sound references below, which only need something live to
    // point at.
    auto& source = holder.add_component<engine::AudioSource>();
    holder.add_component<MobAdsNetwork>();
    holder.add_component<ServerIconAD>();
    ASSERT_TRUE(MobAdsNetwork::instance) << "the first manager to wake registers itself";
    ASSERT_TRUE(ServerIconAD::serverAdInstance);
    Script_ItemSelection::SetReturnScene(3);
    Sound_Manager::clickSound = engine::Ref<engine::AudioSource>(source);
    Sound_Manager::BG_Music = engine::Ref<engine::AudioSource>(source);
    RewardedVideo::RewardedVideoUnitID = "unit";
    RewardedVideo::RewardedInterstitialFinal = "final";
    RewardedVideo::adUnitId = "id";
    RewardedVideo::rewardedAd = sdk::ads::RewardedAd::create("id");
    RewardedVideo::FirstTimeFlag = true;
    // Any callable will do: what matters is that the slot is filled before the reset and tests as
    // empty after it.
    RewardedVideo::LoadingScreen = [](int) { return true; };
    MobAdsNetwork::bannerView = sdk::ads::BannerView::create("b", sdk::ads::AdSize::Standard, sdk::ads::AdPosition::Bottom);
    MobAdsNetwork::interstitial = sdk::ads::InterstitialAd::create("i");
    MobAdsNetwork::rewardedAd = sdk::ads::RewardedAd::create("r");
    // This reference is taken before the reset and read after it, so the last checks also rely on
    // the record staying at the same address.
    auto& gm = Game_Manager::Instance();
    gm.IsTutorial = gm.Is_PlayedBefore = gm.SkipReward = true;
    gm.Next_Board = game::Game_Manager::BoardAsk{3, 9, true};
    gm.Board_Visit = true;

    reset_run_state();

    // The objects still live: only the record forgot them.
    EXPECT_FALSE(levelManager::Instance);
    EXPECT_FALSE(Graph_Creation::Current);
    EXPECT_FALSE(MobAdsNetwork::instance);
    EXPECT_FALSE(ServerIconAD::serverAdInstance);
    EXPECT_FALSE(Sound_Manager::clickSound);
    EXPECT_FALSE(Sound_Manager::BG_Music);
    EXPECT_EQ(CameraPropertiesCheck::cameraSize, 0.0f);
    EXPECT_EQ(Script_ItemSelection::ReturnScene, 0);
    // Unlike the two texts checked next, this one does not go back to empty: its fresh value is
    // the ads library's test unit.
    EXPECT_EQ(RewardedVideo::RewardedVideoUnitID, sdk::ads::kTestRewardedUnit);
    EXPECT_EQ(RewardedVideo::RewardedInterstitialFinal, "");
    EXPECT_EQ(RewardedVideo::adUnitId, "");
    EXPECT_FALSE(RewardedVideo::rewardedAd);
    EXPECT_FALSE(RewardedVideo::FirstTimeFlag);
    EXPECT_FALSE(RewardedVideo::LoadingScreen);
    EXPECT_FALSE(MobAdsNetwork::bannerView);
    EXPECT_FALSE(MobAdsNetwork::interstitial);
    EXPECT_FALSE(MobAdsNetwork::rewardedAd);
    // One check covers three flags, so a single flag left true fails it, though the message will
    // not tell which.
    EXPECT_FALSE(gm.IsTutorial || gm.Is_PlayedBefore || gm.SkipReward);
    EXPECT_FALSE(gm.Next_Board || gm.Board_Visit);
    EXPECT_EQ(&gm, &Game_Manager::Instance()) << "the same record, started afresh";
}

} // namespace
