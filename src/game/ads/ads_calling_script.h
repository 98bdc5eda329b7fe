// The ads test panel: buttons that drive the ad network manager, and counts of rewarded successes and failures.
#pragma once

#include "engine/game_object.h"
#include "engine/ui.h"

namespace game {

class AdsCallingScript : public engine::ComponentT<AdsCallingScript> {
public:
    int success = 0;
    int fails = 0;
    engine::Ref<engine::Text> successCount;
    engine::Ref<engine::Text> failCOunt;

    void InitializeAds();
    void ShowIntersitial();
    void ShowBanner();
    void HideBanner();
    void ShowRewardedAd();
    void RewardSuccessfull();
    void RewardFailed();
};

} // namespace game
