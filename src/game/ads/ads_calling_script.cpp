// The ads test panel's operations.
#include "game/ads/ads_calling_script.h"

#include <string>

#include "game/ads/mob_ads_network.h"

namespace game {

void AdsCallingScript::InitializeAds() {
    if (auto m = MobAdsNetwork::instance) m->InitializeAds();
    // Only the labels start again; the counts carry on.
    if (successCount) successCount->text = "0";
    if (failCOunt) failCOunt->text = "0";
}

void AdsCallingScript::ShowIntersitial() {
    if (auto m = MobAdsNetwork::instance) m->ShowInterstitial();
}

void AdsCallingScript::ShowBanner() {
    if (auto m = MobAdsNetwork::instance) m->showBanner();
}

void AdsCallingScript::HideBanner() {
    if (auto m = MobAdsNetwork::instance) m->HideBanner();
}

void AdsCallingScript::ShowRewardedAd() {
    auto m = MobAdsNetwork::instance;
    if (!m) return;
    engine::Ref<AdsCallingScript> self(this);
    m->ShowRewardedAd([self] { if (self) self->RewardSuccessfull(); },
                      [self] { if (self) self->RewardFailed(); });
}

void AdsCallingScript::RewardSuccessfull() {
    success += 1;
    if (successCount) successCount->text = std::to_string(success);
}

void AdsCallingScript::RewardFailed() {
    fails += 1;
    if (failCOunt) failCOunt->text = std::to_string(fails);
}

} // namespace game
