// The promotion fetcher: offline waits, the feed request and its retries, filtering, icon downloads, the panel.
#include "game/ads/server_icon_ad.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/sprite.h"
#include "engine/ui.h"
#include "engine/url.h"
#include "engine/web.h"
#include "game/ads/kept_once.h"
#include "game/ads/mob_ads_network.h"

namespace game {
using engine::Log;
using engine::Ref;

namespace {
constexpr float kPixelsPerUnit = 100.0f; // icon sprites: 100 pixels a world unit, pivot at the centre
// What a feed may cost, whatever it lists: the entries read, the icons held, the downloads at once (each
// holds its body and, while it is decoded, its pixels).
constexpr std::size_t kMaxFeedEntries = 64;
constexpr std::size_t kIconBudgetBytes = 16u << 20;
constexpr int kMaxIconDownloads = 4;
int icon_downloads = 0; // in flight, over every fetcher of the process
// A server that keeps failing is asked again at once, then after pauses that double up to a minute, so that
// many players cannot keep a failing server down.
constexpr double kFirstRetryPause = 1.0;
constexpr double kMaxRetryPause = 60.0;
}

double ServerIconAD::retry_pause(int failures) {
    if (failures <= 1) return 0.0;
    double pause = kFirstRetryPause;
    for (int k = 2; k < failures && pause < kMaxRetryPause; ++k) pause *= 2;
    return pause < kMaxRetryPause ? pause : kMaxRetryPause;
} // namespace

void ServerIconAD::awake() {
    if (!keep_once(serverAdInstance, *this)) return;
    for (auto& p : iconsPlacements)
        if (p) p->set_active(false);
    start_routine(FetchAds(fetchURL));
}

void ServerIconAD::start() {
    // Its canvas draws in screen space through whichever camera is main: there is no camera to hand it.
}

engine::Routine ServerIconAD::FetchAds(std::string url) {
    if (url.empty()) {
        Log::info("ServerIconAD: no promotion feed address is set (fetchURL); the more-games panel stays hidden");
        if (AdsPanel) AdsPanel->set_active(false);
        co_return;
    }
    for (;;) {
        if (!engine::internet_reachable()) {
            co_await engine::wait_seconds(waitTime);
            if (waitTime <= 9) waitTime += 1;
            continue;
        }
        auto request = engine::web_get_text(url, engine::WebLimits::kTextCap);
        co_await request;
        Log::info(std::to_string(request->status()));
        if (request->network_error() || request->status() != 200) {
            Log::info("webRequest.isNetworkError");
            Log::info(request->error().empty() ? "HTTP " + std::to_string(request->status()) : request->error());
            // Real time: a paused game must not stretch the pause into hammering once it resumes.
            if (const double pause = retry_pause(++failedFetches); pause > 0)
                co_await engine::wait_seconds_realtime(pause);
            continue;
        }
        failedFetches = 0;
        const std::string& body = request->text();
        auto entries = feed_entries(body, kMaxFeedEntries);
        const std::size_t listed = feed_entry_count(body);
        Log::info(Log::excerpt(body));
        Log::info(std::to_string(listed));
        if (listed > entries.size())
            Log::warning("promotion feed: read the first " + std::to_string(entries.size()) + " of " +
                         std::to_string(listed) + " entries; " + std::to_string(listed - entries.size()) + " dropped");
        for (auto& e : entries) {
            Log::info(Log::excerpt(e));
            if (auto ad = read_icon_ad(e)) fetchedAds.push_back(std::move(*ad));
        }
        const std::string own = engine::app_id();
        std::erase_if(fetchedAds, [&](const IconAd& a) { return !a.active || a.bundle_id == own; });
        for (std::size_t i = 0; i < fetchedAds.size(); ++i) {
            Log::info("fetched " + std::to_string(i));
            start_routine(FetchIcon(static_cast<int>(i)));
        }
        Log::info(Log::excerpt(body));
        adsFetched = true;
        for (std::size_t i = 0; i < fetchedAds.size() && i < iconsPlacements.size(); ++i)
            if (iconsPlacements[i]) iconsPlacements[i]->set_active(true);
        if (fetchedAds.empty() && AdsPanel) AdsPanel->set_active(false);
        co_return;
    }
}

engine::Routine ServerIconAD::FetchIcon(int index) {
    // All icon routines run side by side; their downloads take turns for a few places.
    while (icon_downloads >= kMaxIconDownloads) co_await engine::next_frame();
    ++icon_downloads;
    struct Place {
        ~Place() { --icon_downloads; } // also when the routine ends with its object
    } place;
    auto request = engine::web_get_texture(fetchedAds[static_cast<std::size_t>(index)].image_link);
    co_await request;
    if (request->network_error() || request->http_error() || !request->texture()) {
        Log::info("www.isNetworkError || www.isHttpError");
        Log::info(request->error().empty() ? "HTTP " + std::to_string(request->status()) : request->error());
        co_return;
    }
    const std::size_t bytes = request->texture()->rgba.size();
    if (iconBytes + bytes > kIconBudgetBytes) {
        Log::warning("promotion icon " + std::to_string(index) + " dropped: the icons would hold more than " +
                     std::to_string(kIconBudgetBytes >> 20) + " MB");
        co_return;
    }
    iconBytes += bytes;
    IconAd& ad = fetchedAds[static_cast<std::size_t>(index)];
    ad.myTexture = request->texture();
    // The sprite is the whole image, shared with the record: the pixels are held once.
    ad.spriteRunTime = engine::SpriteRegistry::global().add(ad.myTexture);
    ad.ready = true;
}

void ServerIconAD::MoreGamesClicked() {
    if (auto m = MobAdsNetwork::instance) m->HideBanner();
    if (!fetchedAds.empty()) {
        if (AdsPanel) AdsPanel->set_active(true);
        if (moreGamesButton) moreGamesButton->set_active(false);
    } else if (AdsPanel) {
        AdsPanel->set_active(false);
    }
}

void ServerIconAD::CancelMoreGames() {
    if (auto m = MobAdsNetwork::instance) m->showBanner();
    if (AdsPanel) AdsPanel->set_active(false);
    if (moreGamesButton) moreGamesButton->set_active(true);
}

void ServerIconAD::ShowAdsPanel() {
    if (AdsPanel) AdsPanel->set_active(true);
}

void ServerIconAD::HideAdsPanel() {
    if (AdsPanel) AdsPanel->set_active(false);
}

void ServerIconAD::ShowAdIcon(int index) {
    if (index < 0 || index >= static_cast<int>(fetchedAds.size())) return;
    const IconAd& ad = fetchedAds[static_cast<std::size_t>(index)];
    if (!ad.ready) return;
    auto& obj = game_object();
    if (auto* old = obj.get_component<engine::BoxCollider>()) engine::destroy(*old);
    auto* image = obj.get_component<engine::Image>();
    if (!image) image = &obj.add_component<engine::Image>();
    image->sprite = ad.spriteRunTime;
    // The new collider takes the sprite's size in world units.
    auto& box = obj.add_component<engine::BoxCollider>();
    box.size = engine::Vec3(static_cast<float>(ad.myTexture->width) / kPixelsPerUnit,
                            static_cast<float>(ad.myTexture->height) / kPixelsPerUnit, 0.2f);
}

void ServerIconAD::SwitchScene() {
    auto& scenes = engine::Engine::current().scenes();
    const bool in_menu = scenes.active_scene() && scenes.active_scene()->build_index() == 0;
    scenes.load_async(in_menu ? 1 : 0);
}

} // namespace game
