// Scene data of the ads and promotion code: the menu's ad services, and the ads test panel scene.
#pragma once

#include "engine/scene.h"

namespace game {

// Creates in the main-menu scene: the ad manager, the rewarded-video object (tag "RewardedVideo") with its
// panels as children, the promotion fetcher with its canvas (the more-games panel, placements and slots
// under it), the menu's more-games button and the analytics start-up. The first three survive scene
// loads; on later visits their new copies give way to the surviving ones.
void build_ad_services(engine::Scene& menu_scene);

// The ads test panel (build index 7): its own ad manager (which gives way to a surviving one) and buttons.
void build_ads_test_scene(engine::Scene& scene);

// Object names tests and tools look up.
inline constexpr const char* kAdManagerObject = "MobAdsNetwork";
inline constexpr const char* kRewardedVideoObject = "RewardedVideo";
inline constexpr const char* kFetcherObject = "ServerIconAD";
inline constexpr const char* kMoreGamesButton = "moreGamesButton";
inline constexpr int kIconPlacements = 4;

} // namespace game
