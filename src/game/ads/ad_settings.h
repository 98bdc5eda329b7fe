// The settings of the ads and promotion code, named after the fields they fill; a build, a config file or --set changes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace game::ad_settings {

std::string fetchURL();            // the promotion feed; empty (the default) leaves the more-games panel hidden
std::string PackageName();         // this app's store identifier (default: the engine's app id)
std::string BannerID();
std::string RewardedVideoId();     // the ad manager's rewarded unit
std::vector<std::string> InterstitialIds(); // comma-separated in the setting
std::string RewardedVideoUnitID(); // the rewarded-video offers' unit
std::string privacy_url();

// Host of the store's web pages (setting "store_web_host"). Anything but a host name (a path, a query, a
// user or port smuggled in) would change where every store link points: it is refused with a log line and
// the default kept.
std::string store_web_host();

// The store app's page of an app: market://details?id=<encoded id>.
std::string market_details_url(std::string_view bundle_id);

} // namespace game::ad_settings
