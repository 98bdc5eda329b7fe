// The ads test panel's operations.
#include "game/ads/ads_calling_script.h"

#include <string>

#include "game/ads/mob_ads_network.h"

namespace game {

void AdsCallingScript::InitializeAds() {
    if (auto m = MobAdsNetwork::instance) m->InitializeAds();
    // Only the labels start again; the counts carry on. (assign(1, '0'): GCC 12 warns falsely of an overlapping
    // copy when a one-letter literal is assigned here after inlining.)
    if (successCount) successCount->text.assign(1, '0');
    if (failCOunt) failCOunt->text.assign(1, '0');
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
