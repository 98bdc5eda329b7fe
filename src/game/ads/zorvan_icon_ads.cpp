// Icon slot: polling the fetcher at its wait interval, showing the icon and the click-through.
#include "game/ads/zorvan_icon_ads.h"

#include "engine/ui.h"
#include "engine/url.h"
#include "game/ads/server_icon_ad.h"
#include "game/ads/ad_calls.h"

namespace game {

// Fills one icon slot from the shared fetcher's list. The image and button start switched off, a
// polling routine waits until the record at indexOfAd is ready, and the sprite and click handler
// are set before both are switched on. A tap then opens the store page for that record's bundle
// id.
void ZorvanIconAds::start() {
    if (auto* image = game_object().get_component<engine::Image>()) image->set_enabled(false);
    if (auto* button = game_object().get_component<engine::Button>()) button->set_enabled(false);
    start_routine(Wait());
}

engine::Routine ZorvanIconAds::Wait() {
    for (;;) {
        auto fetcher = ServerIconAD::serverAdInstance;
        if (!fetcher) co_return;
        // The fetcher raises waitTime by one per offline wait, up to 10, so this poll slows along
        // with it.
        co_await engine::wait_seconds(fetcher->waitTime);
        // The fetcher may go away during the wait, so it is looked up again before its list is
        // read.
        fetcher = ServerIconAD::serverAdInstance;
        if (!fetcher) co_return;
        if (!fetcher->adsFetched) continue;
        if (indexOfAd < 0 || indexOfAd >= static_cast<int>(fetcher->fetchedAds.size())) co_return; // blank for good
        const IconAd& ad = fetcher->fetchedAds[static_cast<std::size_t>(indexOfAd)];
        if (!ad.active) co_return;
        if (!ad.ready) continue; // an icon that never arrives keeps this slot polling
        ShowAdIcon();
        co_return;
    }
}

void ZorvanIconAds::ShowAdIcon() {
    auto fetcher = ServerIconAD::serverAdInstance;
    if (!fetcher || indexOfAd < 0 || indexOfAd >= static_cast<int>(fetcher->fetchedAds.size()) ||
        !fetcher->fetchedAds[static_cast<std::size_t>(indexOfAd)].ready) {
        // A call that comes before the icon is ready goes back to polling; Wait calls here again
        // once it is.
        start_routine(Wait());
        return;
    }
    auto* image = game_object().get_component<engine::Image>();
    auto* button = game_object().get_component<engine::Button>();
    if (image) image->sprite = fetcher->fetchedAds[static_cast<std::size_t>(indexOfAd)].spriteRunTime;
    showingAd = true;
    // The handler tests this reference first, so a click that outlives the slot does nothing.
    engine::Ref<ZorvanIconAds> self(this);
    if (button)
        button->on_click("ZorvanIconAds.onclick()", [self] {
            if (self) self->onclick();
        });
    if (image) image->set_enabled(true);
    if (button) button->set_enabled(true);
}

void ZorvanIconAds::onclick() {
    if (!showingAd) return;
    auto fetcher = ServerIconAD::serverAdInstance;
    if (!fetcher || indexOfAd < 0 || indexOfAd >= static_cast<int>(fetcher->fetchedAds.size())) return;
    engine::open_url(ads::store_page_url(fetcher->fetchedAds[static_cast<std::size_t>(indexOfAd)].bundle_id));
}

} // namespace game
