// The ad network manager: starts the advertising SDK with the player's consent, banner, interstitials in rotation, a rewarded ad.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/routine.h"
#include "game/ads/ad_handlers.h"
#include "sdk/ads/ads.h"
#include "game/state/game_manager.h"

namespace game {

class MobAdsNetwork : public engine::ComponentT<MobAdsNetwork> {
public:
    std::string BannerID = sdk::ads::kTestBannerUnit;
    std::string RewardedVideoId = sdk::ads::kTestRewardedUnit;
    std::string PackageName;
    std::vector<std::string> InterstitialIds{sdk::ads::kTestInterstitialUnit};
    int interstitialCounter = -1;
    static inline constinit std::shared_ptr<sdk::ads::BannerView>& bannerView = Game_Manager::Instance().mob_ads_network.bannerView;
    static inline constinit std::shared_ptr<sdk::ads::InterstitialAd>& interstitial = Game_Manager::Instance().mob_ads_network.interstitial;
    static inline constinit std::shared_ptr<sdk::ads::RewardedAd>& rewardedAd = Game_Manager::Instance().mob_ads_network.rewardedAd;
    bool initialized = false;
    bool initializedCalled = false;
    // The surviving manager; none until the first one wakes (the menu never ran), and after the engine ends.
    static inline constinit engine::Ref<MobAdsNetwork>& instance = Game_Manager::Instance().mob_ads_network.instance;
    std::function<void()> successAction;
    std::function<void()> failAction;

    void awake() override;
    void start() override;

    void InitializeAds();
    // The player changed the ads consent (the privacy panel): the SDK's partners get the new answer, and the
    // full-screen ads held are requested again under it.
    void ConsentChanged();
    void showBanner();
    void HideBanner();
    void ShowInterstitial();
    void ShowRewardedAd(std::function<void()> Success, std::function<void()> Fail);
    void RateUs();

    void LoadInterstitial(int id);
    void LoadInterstitial();
    void loadBanner();
    void CreateAndLoadRewardedAd();
    sdk::ads::AdRequest CreateAdRequest() const;

    // The SDK's answers, run on the main thread.
    void OnInitializationComplete();
    void HandleAdLoaded();
    void HandleAdFailedToLoad(std::string message);
    void HandleAdOpened();
    void HandleAdClosed();
    void HandleAdLeftApplication();
    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(std::string message);
    void HandleInterstitialOpened();
    void HandleInterstitialClosed();
    void HandleInterstitialLeftApplication();
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(std::string message);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(std::string message);
    void HandleUserEarnedReward(sdk::ads::Reward reward);
    void HandleRewardedAdClosed();

private:
    void pass_consent(); // the stored answer to the four partners' switches
    engine::Routine DelayedInitialization();
    // The handlers of the three ads; static like the ads they hang on.
    static AdHandlers& banner_handlers();
    static AdHandlers& interstitial_handlers();
    static AdHandlers& rewarded_handlers();
};

} // namespace game
