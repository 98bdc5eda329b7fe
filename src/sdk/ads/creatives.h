// The local network's house creatives, drawn as engine UI under its canvas: the banner strip and the full-screen ads.
#pragma once

#include <memory>

#include "engine/game_object.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "sdk/ads/ads.h"

namespace sdk::ads {

// Object names that tests and the lab click.
inline constexpr const char* kBannerObject = "AdBanner";
inline constexpr const char* kInterstitialObject = "AdInterstitial";
inline constexpr const char* kRewardedObject = "AdRewarded";
inline constexpr const char* kCloseButton = "AdClose";
inline constexpr const char* kLearnMoreButton = "AdLearnMore";
inline constexpr const char* kCountdownLabel = "AdCountdown";

inline constexpr double kInterstitialCloseDelay = 2.0; // seconds before the close button appears
inline constexpr int kRewardedSeconds = 5;
inline const Reward kHouseReward{"coins", 10};

void prepare_network_canvas(engine::GameObject& root);

// Runs one full-screen creative: the close button's delay, or the rewarded countdown and its reward.
class Creative final : public engine::Component {
public:
    static engine::GameObject& build_full_screen(Network& net, engine::GameObject& root, std::shared_ptr<AdUnit> ad);
    static engine::GameObject& build_banner(Network& net, engine::GameObject& root, std::shared_ptr<BannerView> ad);

    std::weak_ptr<Network> net;
    std::shared_ptr<AdUnit> ad;
    engine::Ref<engine::GameObject> close;
    engine::Ref<engine::Text> countdown;
    bool earned = false;

    void Close();
    void Follow();
    void on_destroy() override;

private:
    engine::Routine play();
};

} // namespace sdk::ads
