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

// Clears the three reward flags and sets the one `call` names ("Simple_Reward", "Special_Reward",
// "Skip_Reward"; any other text sets none), logging as the menu does.
void select_reward(const std::string& call);
// From a gameplay scene: select the reward and ask the rewarded-video object to show a video.
void request_reward_video(const std::string& call);

} // namespace game::ads
