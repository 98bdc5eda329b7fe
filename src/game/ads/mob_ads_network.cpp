// The ad network manager: consent, start-up with offline retries, the three ad formats and their events.
#include "game/ads/mob_ads_network.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/url.h"
#include "engine/web.h"
#include "game/ads/ad_settings.h"
#include "game/ads/kept_once.h"
#include "game/state/pref_keys.h"
#include "sdk/analytics/analytics.h"

namespace game {
using engine::Log;
using engine::Ref;
using sdk::analytics::AdAction;

namespace {
// Tags each event as an interstitial, so only the interstitial code may call it; the banner and
// rewarded handlers just write to the log.
void ad_event(AdAction action) {
    sdk::analytics::analytics().ad_event(action, sdk::analytics::AdType::Interstitial, sdk::ads::kNetworkName, "");
}
} // namespace

// Built on the first call and shared by every manager object, as the ads are. The holder also owns
// a pointer to its ad, because each stored detacher refers to an event inside that ad.
AdHandlers& MobAdsNetwork::banner_handlers() {
    static AdHandlers h;
    return h;
}
AdHandlers& MobAdsNetwork::interstitial_handlers() {
    static AdHandlers h;
    return h;
}
AdHandlers& MobAdsNetwork::rewarded_handlers() {
    static AdHandlers h;
    return h;
}

// The result can be ignored: a copy that gave way is already switched off, so its start does not
// run.
void MobAdsNetwork::awake() { keep_once(instance, *this); }

void MobAdsNetwork::start() {
    if (instance && instance->initialized) return;
    if (PackageName.empty()) Log::error("Enter a valid package name in inspector view!");
    else Log::info("Package Name IS :" + PackageName);
}

// Ends in one of three ways: nothing to do, a retry queued while offline, or a request to the SDK.
// The flag `initialized` is set only when the answer arrives, so a second call before that asks
// the SDK again.
void MobAdsNetwork::InitializeAds() {
    if (initialized) return;
    if (!engine::internet_reachable()) {
        start_routine(DelayedInitialization());
        return;
    }
    auto& net = sdk::ads::network();
    // The partners' switches are set before the SDK starts, so start-up already runs under the
    // stored answer.
    pass_consent();
    Ref<MobAdsNetwork> self(this);
    net.initialize([self] {
        // The SDK answers on its worker; the steps run on the main thread.
        engine::Engine::current().post([self] {
            if (self) self->OnInitializationComplete();
        });
    });
    net.set_pause_app_during_full_screen(true);
}

void MobAdsNetwork::pass_consent() {
    auto& net = sdk::ads::network();
    auto& prefs = engine::prefs();
    // With no stored answer the switches are left untouched, which is different from passing a
    // refusal.
    if (!prefs.has_key(keys::ConsentSet)) return;
    // Agreement switches all four partners on, the first one's restriction switch included.
    const bool agreed = keys::read_int(prefs, keys::ConsentSet) == 1;
    net.set_partner1_restrict_data_collection(agreed);
    net.set_partner2_has_user_consent(agreed);
    net.set_partner3_gdpr_consent(agreed);
    net.set_partner4_gdpr_required(agreed);
    net.set_partner4_gdpr_consent_string(agreed ? "1" : "0");
}

void MobAdsNetwork::ConsentChanged() {
    pass_consent();
    // `pass_consent` has already run by now, so a change made before start-up still reaches the
    // partners.
    if (!initialized) return; // the start-up passes it on when it comes
    // The held interstitial and video were asked for under the old answer (with or without "npa").
    LoadInterstitial(0);
    CreateAndLoadRewardedAd();
}

// Loads all three ads, then opens the gate: the show and hide calls return at once while
// `initialized` is false.
void MobAdsNetwork::OnInitializationComplete() {
    // Two start-ups asked before the first answer are both answered; the ads are set up once.
    if (initialized) return;
    LoadInterstitial(0);
    loadBanner();
    CreateAndLoadRewardedAd();
    // Unit 0 was just requested by index, which does not move the counter. Setting it to 0 makes
    // the next rotation step ask for unit 1.
    interstitialCounter = 0;
    initialized = true;
}

engine::Routine MobAdsNetwork::DelayedInitialization() {
    // One wait at a time: calls made while a retry is pending end here and add no second timer.
    if (initializedCalled) {
        co_await engine::wait_seconds_realtime(0.0);
        co_return;
    }
    initializedCalled = true;
    co_await engine::wait_seconds_realtime(5.0);
    // Cleared before the new attempt. If the device is still offline, InitializeAds starts this
    // routine again, and a flag left true would end that run at once and stop the retries.
    // Offline, the check thus repeats about every five seconds.
    initializedCalled = false;
    InitializeAds();
}

// Reads the stored consent at each call, so a request carries the answer of the moment it was
// built; an ad already requested keeps the old one.
sdk::ads::AdRequest MobAdsNetwork::CreateAdRequest() const {
    sdk::ads::AdRequest request;
    request.add_keyword("game");
    if (keys::read_int(engine::prefs(), keys::ConsentSet) != 1) request.add_extra("npa", "1");
    return request;
}

void MobAdsNetwork::showBanner() {
    if (!initialized) return;
    if (bannerView) bannerView->show();
}

void MobAdsNetwork::HideBanner() {
    if (!initialized) return;
    if (bannerView) bannerView->hide();
}

void MobAdsNetwork::loadBanner() {
    if (bannerView) bannerView->destroy();
    // The old banner outlives this assignment because the holder still points to it; `reset` below
    // detaches from it and then lets it go.
    bannerView = sdk::ads::BannerView::create(BannerID, sdk::ads::AdSize::FullWidth, sdk::ads::AdPosition::Bottom);
    auto& h = banner_handlers();
    h.reset(bannerView);
    Ref<MobAdsNetwork> self(this);
    h.attach(bannerView->on_loaded, self, &MobAdsNetwork::HandleAdLoaded);
    h.attach(bannerView->on_failed_to_load, self, &MobAdsNetwork::HandleAdFailedToLoad);
    h.attach(bannerView->on_opening, self, &MobAdsNetwork::HandleAdOpened);
    h.attach(bannerView->on_closed, self, &MobAdsNetwork::HandleAdClosed);
    h.attach(bannerView->on_left_application, self, &MobAdsNetwork::HandleAdLeftApplication);
    // Loading comes after the attaching, so an early answer finds its handlers in place.
    bannerView->load(CreateAdRequest());
}

void MobAdsNetwork::LoadInterstitial(int id) {
    // An index outside the list falls back to the rotation. With three units, 0 to 2 load
    // directly, while -1 or 3 takes the next in turn. The rotation calls back with a valid index,
    // so the two overloads cannot loop.
    if (id < 0 || id >= static_cast<int>(InterstitialIds.size())) {
        if (InterstitialIds.empty()) {
            Log::warning("MobAdsNetwork: no interstitial unit ids are set; no interstitial is loaded");
            return;
        }
        LoadInterstitial();
        return;
    }
    if (interstitial) interstitial->destroy();
    interstitial = sdk::ads::InterstitialAd::create(InterstitialIds[static_cast<std::size_t>(id)]);
    auto& h = interstitial_handlers();
    h.reset(interstitial);
    Ref<MobAdsNetwork> self(this);
    h.attach(interstitial->on_loaded, self, &MobAdsNetwork::HandleInterstitialLoaded);
    h.attach(interstitial->on_failed_to_load, self, &MobAdsNetwork::HandleInterstitialFailedToLoad);
    h.attach(interstitial->on_opening, self, &MobAdsNetwork::HandleInterstitialOpened);
    h.attach(interstitial->on_closed, self, &MobAdsNetwork::HandleInterstitialClosed);
    h.attach(interstitial->on_left_application, self, &MobAdsNetwork::HandleInterstitialLeftApplication);
    interstitial->load(CreateAdRequest());
}

void MobAdsNetwork::LoadInterstitial() {
    if (InterstitialIds.empty()) {
        Log::warning("MobAdsNetwork: no interstitial unit ids are set; no interstitial is loaded");
        return;
    }
    // With three units and the counter at 1, this call loads unit 2 and the next wraps to unit 0.
    // With a single unit it wraps each time and requests the same one.
    interstitialCounter += 1;
    if (interstitialCounter >= static_cast<int>(InterstitialIds.size())) {
        interstitialCounter = 0;
        LoadInterstitial(0);
    } else {
        LoadInterstitial(interstitialCounter);
    }
}

// Before start-up the call is dropped silently; afterwards a missing or unloaded ad is reported as
// a failed show.
void MobAdsNetwork::ShowInterstitial() {
    if (!initialized) return;
    if (interstitial && interstitial->is_loaded()) interstitial->show();
    else ad_event(AdAction::FailedShow);
}

// Replaces the held video, loaded or not. The pointer changes first, and `reset` then detaches
// from the old ad while the holder still keeps it alive.
void MobAdsNetwork::CreateAndLoadRewardedAd() {
    rewardedAd = sdk::ads::RewardedAd::create(RewardedVideoId);
    auto& h = rewarded_handlers();
    h.reset(rewardedAd);
    Ref<MobAdsNetwork> self(this);
    h.attach(rewardedAd->on_loaded, self, &MobAdsNetwork::HandleRewardedAdLoaded);
    h.attach(rewardedAd->on_failed_to_load, self, &MobAdsNetwork::HandleRewardedAdFailedToLoad);
    h.attach(rewardedAd->on_opening, self, &MobAdsNetwork::HandleRewardedAdOpening);
    h.attach(rewardedAd->on_failed_to_show, self, &MobAdsNetwork::HandleRewardedAdFailedToShow);
    h.attach(rewardedAd->on_earned_reward, self, &MobAdsNetwork::HandleUserEarnedReward);
    h.attach(rewardedAd->on_closed, self, &MobAdsNetwork::HandleRewardedAdClosed);
    rewardedAd->load(CreateAdRequest());
}

// Each call replaces both callbacks. Success runs from the earned-reward event. Fail runs either
// right here, before this returns, when no video is ready, or later from the failed-to-show event.
// The close event calls neither.
void MobAdsNetwork::ShowRewardedAd(std::function<void()> Success, std::function<void()> Fail) {
    successAction = std::move(Success);
    failAction = std::move(Fail);
    if (rewardedAd && rewardedAd->is_loaded()) {
        rewardedAd->show();
        return;
    }
    if (failAction) failAction();
    Log::info("Rewarded ad is not ready yet");
}

void MobAdsNetwork::RateUs() { engine::open_url(ad_settings::market_details_url(PackageName)); }

// ---- banner events: one log line each ----

void MobAdsNetwork::HandleAdLoaded() { Log::info("HandleAdLoaded event received"); }
// The message is taken by value because `attach` deduces the same types from the event and the
// method; a const reference here would not compile.
void MobAdsNetwork::HandleAdFailedToLoad(std::string message) {
    Log::info("HandleFailedToReceiveAd event received with message: " + message);
}
void MobAdsNetwork::HandleAdOpened() { Log::info("HandleAdOpened event received"); }
void MobAdsNetwork::HandleAdClosed() { Log::info("HandleAdClosed event received"); }
void MobAdsNetwork::HandleAdLeftApplication() { Log::info("HandleAdLeftApplication event received"); }

// ---- interstitial events ----

void MobAdsNetwork::HandleInterstitialLoaded() { Log::info("HandleInterstitialLoaded event received"); }

void MobAdsNetwork::HandleInterstitialFailedToLoad(std::string message) {
    ad_event(AdAction::FailedShow);
    Log::info("HandleInterstitialFailedToLoad event received with message: " + message);
    // Stops further events from this ad, but calls already queued for the main thread still run.
    // The load below then moves on to the next unit.
    interstitial_handlers().detach_all();
    LoadInterstitial();
}

void MobAdsNetwork::HandleInterstitialOpened() {
    ad_event(AdAction::Show);
    Log::info("HandleInterstitialOpened event received");
}

void MobAdsNetwork::HandleInterstitialClosed() {
    ad_event(AdAction::Undefined);
    Log::info("HandleInterstitialClosed event received");
    interstitial_handlers().detach_all();
    // A closed interstitial is followed by the next unit in the rotation, so one is on its way
    // before the next show.
    LoadInterstitial();
}

// Leaving the app from the ad is what gets reported as a click.
void MobAdsNetwork::HandleInterstitialLeftApplication() {
    ad_event(AdAction::Clicked);
    Log::info("HandleInterstitialLeftApplication event received");
}

// ---- rewarded events ----

void MobAdsNetwork::HandleRewardedAdLoaded() { Log::info("RewardedAdLoaded event received"); }

void MobAdsNetwork::HandleRewardedAdFailedToLoad(std::string message) {
    rewarded_handlers().detach_all();
    CreateAndLoadRewardedAd();
    Log::info("RewardedAdFailedToLoad event received with message: " + message);
}

void MobAdsNetwork::HandleRewardedAdOpening() { Log::info("RewardedAdOpening event received"); }

void MobAdsNetwork::HandleRewardedAdFailedToShow(std::string message) {
    rewarded_handlers().detach_all();
    // Runs while the failed ad is still the held one; its replacement is requested only after the
    // callback returns.
    if (failAction) failAction();
    CreateAndLoadRewardedAd();
    Log::info("RewardedAdFailedToShow event received with message: " + message);
}

// The SDK's reward value is ignored: what the player gets is up to the callback given to
// ShowRewardedAd. The next video is requested by the close handler, not here.
void MobAdsNetwork::HandleUserEarnedReward(sdk::ads::Reward) {
    if (successAction) successAction();
}

void MobAdsNetwork::HandleRewardedAdClosed() {
    rewarded_handlers().detach_all();
    CreateAndLoadRewardedAd();
    Log::info("RewardedAdClosed event received");
}

} // namespace game
