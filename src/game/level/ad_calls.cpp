// The level controller's calls to the ad manager and the store page.
#include "game/level/ad_calls.h"

#include "engine/settings.h"
#include "engine/url.h"

namespace game::ads {

void level_complete_ads() {}

void hide_banner() {}

std::string store_page_url(const std::string& id) {
    std::string host = engine::Settings::global().get("store_web_host", "store.example.com");
    return "https://" + host + "/store/apps/details?id=" + engine::percent_encode(id);
}

void open_store_page(const std::string& id) { engine::open_url(store_page_url(id)); }

} // namespace game::ads
