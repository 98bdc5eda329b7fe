// What the level controller asks of the advertising side and the store, in one place.
#pragma once

#include <string>

namespace game::ads {

// Hides the banner, then shows the interstitial (when the ad manager runs; nothing otherwise).
void level_complete_ads();
void hide_banner();
// The store's web page of an app's details ("https://<store_web_host>/store/apps/details?id=<id>").
std::string store_page_url(const std::string& app_id);
void open_store_page(const std::string& app_id);

} // namespace game::ads
