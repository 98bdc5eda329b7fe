// Restart simulation for the ads code.
#include "game/ads/ads_state.h"

#include "game/ads/mob_ads_network.h"
#include "game/ads/rewarded_video.h"
#include "game/ads/server_icon_ad.h"
#include "sdk/ads/ads.h"

namespace game {

// Resets static members, which outlive scenes and would otherwise carry ads, flags and ids into
// the next simulated run. The ads are let go without calling destroy() here, and
// RewardedVideoUnitID returns to the SDK's test unit, not to the configured one.
void reset_ads_run_state() {
    MobAdsNetwork::instance.reset();
    MobAdsNetwork::bannerView.reset();
    MobAdsNetwork::interstitial.reset();
    MobAdsNetwork::rewardedAd.reset();
    RewardedVideo::RewardedVideoUnitID = sdk::ads::kTestRewardedUnit;
    RewardedVideo::RewardedInterstitialFinal.clear();
    RewardedVideo::adUnitId.clear();
    RewardedVideo::rewardedAd.reset();
    RewardedVideo::FirstTimeFlag = false;
    RewardedVideo::load_pending = false;
    RewardedVideo::LoadingScreen = nullptr;
    ServerIconAD::serverAdInstance.reset();
}

} // namespace game
