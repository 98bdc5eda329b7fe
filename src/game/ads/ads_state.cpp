// Restart simulation for the ads code.
#include "game/ads/ads_state.h"

#include "game/ads/MobAdsNetwork.h"
#include "game/ads/RewardedVideo.h"
#include "game/ads/ServerIconAD.h"
#include "sdk/ads/ads.h"

namespace game {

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
    RewardedVideo::LoadingScreen = nullptr;
    ServerIconAD::serverAdInstance.reset();
}

} // namespace game
