// The level controller's calls to the ad manager and the store page.
#include "game/ads/ad_calls.h"

#include "engine/settings.h"
#include "engine/url.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/ads/mob_ads_network.h"
#include "game/ads/rewarded_video.h"
#include "game/ads/ad_settings.h"
#include "game/state/game_manager.h"

namespace game::ads {

// Passes the level controller's wishes to whichever ad objects exist at that moment:
// MobAdsNetwork::instance for banner and interstitial, the object tagged "RewardedVideo" for
// videos. Where one is missing, the game carries on without the ad. A video request first records
// the chosen reward in Game_Manager, then looks for the object.
void level_complete_ads() {
    // No ad manager until the menu has run once: then there is nothing to hide or show.
    if (auto m = MobAdsNetwork::instance) {
        m->HideBanner();
        m->ShowInterstitial();
    }
}

void hide_banner() {
    if (auto m = MobAdsNetwork::instance) m->HideBanner();
}

std::string store_page_url(const std::string& id) {
    // Encoding keeps a '&' or '#' in the id from changing the rest of the address.
    return "https://" + ad_settings::store_web_host() + "/store/apps/details?id=" + engine::percent_encode(id);
}

void open_store_page(const std::string& id) { engine::open_url(store_page_url(id)); }

void select_reward(const std::string& call) {
    auto& gm = Game_Manager::Instance();
    gm.SimpleReward = gm.SpecialReward = gm.SkipReward = false;
    if (call == "Simple_Reward") {
        gm.SimpleReward = true;
        engine::Log::info("SimpleReward :True");
    } else if (call == "Special_Reward") {
        gm.SpecialReward = true;
        engine::Log::info("Special :True");
    } else if (call == "Skip_Reward") {
        gm.SkipReward = true;
        engine::Log::info("Skip :True");
    }
}

void request_reward_video(const std::string& call) {
    // The flags change even when no video object is found afterwards.
    select_reward(call);
    auto found = engine::Engine::current().find_with_tag("RewardedVideo");
    if (found.empty()) {
        engine::Log::warning("no rewarded video available: the menu has not run in this session");
        return;
    }
    // With several tagged objects, the first one found is asked.
    if (auto* rv = found.front()->get_component<RewardedVideo>()) rv->ShowRewardedAd();
}

} // namespace game::ads
