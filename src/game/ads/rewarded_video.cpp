// Rewarded videos: the one shared ad, its events, the payout by reward kind and the collect buttons.
#include "game/ads/rewarded_video.h"

#include <algorithm>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/routine.h"
#include "game/ads/kept_once.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"
#include "game/state/start_run.h"

namespace game {
using engine::Log;
using engine::Ref;

namespace {

constexpr int kRewardScene = 1;
constexpr double kMaxRetryPause = 5.0;

// Real time: a paused level (time scale 0) must not hold the offers' next video back.
engine::Routine retry_load(Ref<RewardedVideo> self, double pause) {
    co_await engine::wait_seconds_realtime(pause);
    if (self) self->CreateAndLoadRewardedAd();
}

} // namespace

AdHandlers& RewardedVideo::handlers() {
    static AdHandlers h;
    return h;
}

// A later copy gives way with its panels, so the menu's tag lookup and the offers reach the kept one.
void RewardedVideo::awake() { keep_once(instance, *this); }

void RewardedVideo::start() {
    if (FirstTimeFlag) return;
    FirstTimeFlag = true;
    RewardedInterstitialFinal = RewardedVideoUnitID;
    invoke(&RewardedVideo::CreateAndLoadRewardedAd, 1.0);
}

sdk::ads::AdRequest RewardedVideo::CreateAdRequest() const {
    sdk::ads::AdRequest request;
    request.add_keyword("game");
    return request;
}

void RewardedVideo::CreateAndLoadRewardedAd() {
    adUnitId = RewardedInterstitialFinal;
    rewardedAd = sdk::ads::RewardedAd::create(adUnitId);
    auto& h = handlers();
    h.reset(rewardedAd);
    Ref<RewardedVideo> self(this);
    h.attach(rewardedAd->on_loaded, self, &RewardedVideo::HandleRewardedAdLoaded);
    h.attach(rewardedAd->on_failed_to_load, self, &RewardedVideo::HandleRewardedAdFailedToLoad);
    h.attach(rewardedAd->on_opening, self, &RewardedVideo::HandleRewardedAdOpening);
    h.attach(rewardedAd->on_failed_to_show, self, &RewardedVideo::HandleRewardedAdFailedToShow);
    h.attach(rewardedAd->on_earned_reward, self, &RewardedVideo::HandleUserEarnedReward);
    h.attach(rewardedAd->on_closed, self, &RewardedVideo::HandleRewardedAdClosed);
    load_pending = true;
    rewardedAd->load(CreateAdRequest());
}

void RewardedVideo::ShowRewardedAd() {
    if (rewardedAd && rewardedAd->is_loaded()) {
        rewardedAd->show();
        return;
    }
    Log::info("Rewarded ad is not ready yet");
    if (AdFailed_Available) AdFailed_Available->set_active(true);
}

double RewardedVideo::retry_pause(int failures) {
    double pause = 1.0;
    for (int k = 1; k < failures && pause < kMaxRetryPause; ++k) pause *= 2;
    return std::min(pause, kMaxRetryPause);
}

void RewardedVideo::HandleRewardedAdLoaded() {
    load_pending = false;
    failed_loads = 0;
    Log::info("RewardedAdLoaded event received");
}

// A failed load is tried again, as a closed video is followed by the next: without it every offer would say
// there is no video until the game starts again, however soon the network came back. The pauses grow so an
// offline device asks about once every five seconds; the retry keeps `load_pending` so Collect adds no other.
void RewardedVideo::HandleRewardedAdFailedToLoad(std::string message) {
    Log::info("RewardedAdFailedToLoad event received with message: " + message);
    load_pending = true;
    start_routine(retry_load(Ref<RewardedVideo>(this), retry_pause(++failed_loads)));
}

void RewardedVideo::HandleRewardedAdOpening() { Log::info("RewardedAdOpening event received"); }

void RewardedVideo::HandleRewardedAdFailedToShow(std::string message) {
    Log::info("RewardedAdFailedToShow event received with message: " + message);
    if (AdFailed_Available) AdFailed_Available->set_active(true);
}

// A shown video is spent, whatever it paid (a skip pays with a scene change and no collect button): the
// next one loads now, or every offer would say there is no video until the game starts again.
void RewardedVideo::HandleRewardedAdClosed() {
    Log::info("RewardedAdClosed event received");
    CreateAndLoadRewardedAd();
}

void RewardedVideo::HandleUserEarnedReward(sdk::ads::Reward) {
    auto& gm = Game_Manager::Instance();
    if (gm.SimpleReward) {
        Log::info("Simple False");
        gm.SimpleReward = false;
        Reward_Simple(100);
    }
    if (gm.SkipReward) {
        Log::info("Skip False");
        gm.SkipReward = false;
        // The same level again, on a new board: it takes the skipped board's place.
        ask_new_board(engine::Engine::current());
        load_reward_scene();
    }
    if (gm.SpecialReward) {
        Log::info("Special False");
        gm.SpecialReward = false;
        Reward_Special(25);
    }
}

void RewardedVideo::Reward_Simple(int Amount) {
    auto& prefs = engine::prefs();
    MyBalance = keys::read_int(prefs, keys::MyBalance) + Amount;
    prefs.set_int(keys::MyBalance, MyBalance);
    Log::info("RewardText_Simple");
    if (RewardText_Simple) RewardText_Simple->text = std::to_string(Amount);
    Log::info("RewardComplete_Simple");
    if (RewardComplete_Simple) RewardComplete_Simple->set_active(true);
}

void RewardedVideo::Reward_Special(int Amount) {
    TempBalance = Amount * 10;
    auto& prefs = engine::prefs();
    MyBalance = keys::read_int(prefs, keys::MyBalance) + TempBalance;
    prefs.set_int(keys::MyBalance, MyBalance);
    Log::info("RewardText");
    if (RewardText_Special) RewardText_Special->text = std::to_string(TempBalance);
    Log::info("RewardComplete");
    if (RewardComplete_Special) RewardComplete_Special->set_active(true);
}

void RewardedVideo::Collect(std::string Reward_Type) {
    if (Reward_Type == "Simple") {
        if (RewardComplete_Simple) RewardComplete_Simple->set_active(false);
    } else if (Reward_Type == "Special") {
        if (RewardComplete_Special) RewardComplete_Special->set_active(false);
        advance_level();
        load_reward_scene();
        StopAllAudio();
    }
    // The close has already asked for the next video: dropping it for another would only make the player wait.
    if (!load_pending && !(rewardedAd && rewardedAd->is_loaded())) CreateAndLoadRewardedAd();
}

void RewardedVideo::StopAllAudio() {
    for (auto* s : engine::Engine::current().find_objects_of_type<engine::AudioSource>()) s->stop();
}

void RewardedVideo::advance_level() {
    if (LevelNext && LevelNext()) return;
    // The menu, where the offers live, has no level controller: store the next level as NextBtn would.
    auto& prefs = engine::prefs();
    prefs.set_int(keys::MySelected_Level, keys::read_int(prefs, keys::MySelected_Level) + 1);
}

void RewardedVideo::load_reward_scene() {
    if (LevelLoadScene && LevelLoadScene(kRewardScene)) return;
    if (LoadingScreen && LoadingScreen(kRewardScene)) return;
    Log::warning("RewardedVideo: no loading screen in this scene; loading build index 1 directly");
    engine::Engine::current().scenes().load_async(kRewardScene);
}

} // namespace game
