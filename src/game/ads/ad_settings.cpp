// Reads the ads and promotion settings with their defaults.
#include "game/ads/ad_settings.h"

#include "engine/log.h"
#include "engine/settings.h"
#include "engine/url.h"
#include "sdk/ads/ads.h"

namespace game::ad_settings {
namespace {
// Looks each value up in the global settings at the time of the call, so a changed setting shows
// at the next call. Most functions return the text as it is; the store host is validated and the
// interstitial list is split first.
std::string get(std::string_view name, std::string_view fallback) { return engine::Settings::global().get(name, fallback); }
} // namespace

std::string fetchURL() { return get("fetchURL", ""); }
std::string PackageName() { return get("PackageName", engine::app_id()); }
std::string BannerID() { return get("BannerID", sdk::ads::kTestBannerUnit); }
std::string RewardedVideoId() { return get("RewardedVideoId", sdk::ads::kTestRewardedUnit); }
std::string RewardedVideoUnitID() { return get("RewardedVideoUnitID", sdk::ads::kTestRewardedUnit); }
std::string privacy_url() { return get("privacy_url", "https://snackstack.example.com/privacy-policy.html"); }

std::string store_web_host() {
    static constexpr std::string_view kDefault = "store.example.com";
    std::string host = get("store_web_host", kDefault);
    // An empty setting means the default and is not logged.
    if (host.empty()) return std::string(kDefault);
    if (engine::is_host_name(host)) return host;
    // Once per value: store links are built on every tap.
    static std::string warned;
    // Holds just the last refused value, so switching between two bad hosts logs at each switch.
    if (host != warned) {
        engine::Log::warning("store_web_host '" + host + "' is not a host name; store links use " + std::string(kDefault));
        warned = host;
    }
    return std::string(kDefault);
}

// "a, b,,c" gives a, b and c: spaces around an id are trimmed and blank pieces dropped. The result
// can be empty.
std::vector<std::string> InterstitialIds() {
    std::string text = get("InterstitialIds", sdk::ads::kTestInterstitialUnit);
    std::vector<std::string> out;
    std::size_t from = 0;
    // The <= admits a start right at the end, as after a trailing comma; substr then returns an
    // empty piece, which is dropped.
    while (from <= text.size()) {
        auto comma = text.find(',', from);
        std::string id = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        auto b = id.find_first_not_of(' '), e = id.find_last_not_of(' ');
        if (b != std::string::npos) out.push_back(id.substr(b, e - b + 1));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

std::string market_details_url(std::string_view bundle_id) {
    return "market://details?id=" + engine::percent_encode(bundle_id);
}

} // namespace game::ad_settings
