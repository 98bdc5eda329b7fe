// The watch-a-video offers: keeps one rewarded ad loaded, shows it on request and pays the requested reward.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/ui.h"
#include "game/ads/ad_handlers.h"
#include "sdk/ads/ads.h"
#include "game/state/game_manager.h"

namespace engine {
class AudioSource;
}

namespace game {

class RewardedVideo : public engine::ComponentT<RewardedVideo> {
public:
    engine::Ref<engine::GameObject> AdFailed_Available;
    engine::Ref<engine::GameObject> RewardComplete_Simple;
    engine::Ref<engine::GameObject> RewardComplete_Special;
    engine::Ref<engine::Text> RewardText_Simple;
    engine::Ref<engine::Text> RewardText_Special;
    static inline constinit std::string& RewardedVideoUnitID = Game_Manager::Instance().rewarded_video.RewardedVideoUnitID;
    static inline constinit std::string& RewardedInterstitialFinal = Game_Manager::Instance().rewarded_video.RewardedInterstitialFinal;
    static inline constinit std::string& adUnitId = Game_Manager::Instance().rewarded_video.adUnitId;
    static inline constinit std::shared_ptr<sdk::ads::RewardedAd>& rewardedAd = Game_Manager::Instance().rewarded_video.rewardedAd;
    static inline constinit bool& FirstTimeFlag = Game_Manager::Instance().rewarded_video.FirstTimeFlag;
    static inline constinit bool& load_pending = Game_Manager::Instance().rewarded_video.load_pending;
    static inline constinit int& failed_loads = Game_Manager::Instance().rewarded_video.failed_loads;
    // The one offers object of the run, kept across scene loads: the first to wake. Every menu build makes another,
    // which gives way as it wakes, so the menu's buttons and the offers find this one.
    static inline constinit engine::Ref<RewardedVideo>& instance = Game_Manager::Instance().rewarded_video.instance;
    int MyBalance = 0;
    int TempBalance = 0;
    std::vector<engine::Ref<engine::AudioSource>> allAudioSources;

    // When no level controller is live, the current scene's loading screen takes the reward's scene change:
    // a scene that has one sets this (the menu does); it returns false once its owner is gone.
    static inline constinit std::function<bool(int)>& LoadingScreen = Game_Manager::Instance().rewarded_video.LoadingScreen;
    // The level controller's next-level step and its scene change: the level folder, above this one, provides
    // them (a controller sets them as it wakes); each answers false when no controller is live to take it.
    static inline constinit auto& LevelNext = Game_Manager::Instance().rewarded_video.LevelNext;
    static inline constinit auto& LevelLoadScene = Game_Manager::Instance().rewarded_video.LevelLoadScene;

    void awake() override;
    void start() override;

    void ShowRewardedAd();
    void Collect(std::string Reward_Type);
    void CreateAndLoadRewardedAd();
    sdk::ads::AdRequest CreateAdRequest() const;
    void Reward_Simple(int Amount);
    void Reward_Special(int Amount);
    void StopAllAudio();
    // The pause before the next try after `failures` failed loads in a row: one second, doubling up to five,
    // the preference store's own back-off.
    static double retry_pause(int failures);

    // The SDK's answers, run on the main thread.
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(std::string message);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(std::string message);
    void HandleUserEarnedReward(sdk::ads::Reward reward);
    void HandleRewardedAdClosed();

private:
    static AdHandlers& handlers();
    // The level controller's next-level step and scene change, or their stand-ins when none is live.
    static void advance_level();
    static void load_reward_scene();
};

} // namespace game
