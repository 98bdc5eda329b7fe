// The local advertising network: config text, fill and latency, failures, start-up, the creatives, input, threads.
#include <gtest/gtest.h>

#include "thread_count.h"

#include <dirent.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "engine/engine.h"
#include "engine/focus.h"
#include "engine/settings.h"
#include "sdk/ads/creatives.h"
#include "../game/ads/ads_fixture.h"

using namespace sdk::ads;

namespace {

// Exercises the local ad network inside a headless engine. The NetworkTest fixture opens one empty
// scene; a test then creates an ad, hooks a Seen to its events through watch, calls load, moves
// the engine's clock on with seconds or frames, and compares the list of events with the one it
// expects. Handlers must be attached before load, and time must pass before an answer can be
// checked. Events can arrive on the network's thread while the test reads on its own, so Seen is
// shared under a lock. The lifetime test builds its own app, because it has to watch the engine
// end.
engine::BuildTable one_empty_scene() {
    engine::BuildTable t;
    t.add(0, "Empty", [](engine::Scene&) {});
    return t;
}

struct NetworkTest : ads_test::AdsFixture {
    NetworkTest() { open(one_empty_scene(), 0); }
    // Records the events of an ad with the thread each arrived on.
    struct Seen {
        std::mutex m;
        std::vector<std::string> events;
        // Starts true and is only ever cleared, so it also stays true when no event came at all;
        // check it together with the event list.
        std::atomic<bool> off_main{true};
        void add(std::string e) {
            std::lock_guard lock(m);
            events.push_back(std::move(e));
        }
        std::vector<std::string> take() {
            std::lock_guard lock(m);
            // The exchange leaves the list empty, so a second take returns just the events since
            // the first. The refused-show test relies on this to read its two failures separately.
            return std::exchange(events, {});
        }
    };
    std::thread::id main_id = std::this_thread::get_id();
    template <class Ad>
    void watch(Ad& ad, Seen& seen) {
        // Each handler gets its own copy of note, but the copy holds a reference to seen, so seen
        // has to stay alive for as long as an event can arrive.
        auto note = [this, &seen](std::string e) {
            if (std::this_thread::get_id() == main_id) seen.off_main = false;
            seen.add(std::move(e));
        };
        ad.on_loaded.attach([note] { note("loaded"); });
        ad.on_failed_to_load.attach([note](std::string m) { note("failed:" + m); });
        ad.on_opening.attach([note] { note("opening"); });
        ad.on_closed.attach([note] { note("closed"); });
        // The requires test is settled at compile time for each ad type, so one template serves
        // banners, interstitials and rewarded ads although their events differ.
        if constexpr (requires { ad.on_left_application; }) ad.on_left_application.attach([note] { note("left"); });
        if constexpr (requires { ad.on_earned_reward; })
            ad.on_earned_reward.attach([note](Reward r) { note("earned:" + r.type + ":" + std::to_string(int(r.amount))); });
        if constexpr (requires { ad.on_failed_to_show; })
            ad.on_failed_to_show.attach([note](std::string m) { note("failed_to_show:" + m); });
    }
};

using sdk_test::thread_count;

} // namespace

TEST(AdsConfig, ParsesEveryKeyAndRefusesNonsense) {
    // The stray spaces are deliberate: they stand after a semicolon, before one, and inside the
    // unit list, and none may end up in a key or a value.
    auto c = NetworkConfig::parse("fill=0.25; latency=0.1-2 ;seed=42;fail=1;fail_units=a, b;message=Out of ads;show_fail=1");
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->fill, 0.25);
    EXPECT_DOUBLE_EQ(c->min_latency, 0.1);
    EXPECT_DOUBLE_EQ(c->max_latency, 2.0);
    EXPECT_EQ(c->seed, 42u);
    EXPECT_TRUE(c->fail);
    EXPECT_EQ(c->failing_units, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(c->fail_message, "Out of ads");
    EXPECT_TRUE(c->show_fail);
    // A single figure sets both ends of the range, which makes the latency fixed.
    auto one = NetworkConfig::parse("latency=0.5");
    ASSERT_TRUE(one);
    EXPECT_DOUBLE_EQ(one->min_latency, 0.5);
    EXPECT_DOUBLE_EQ(one->max_latency, 0.5);
    // Empty text is valid and gives the defaults, which already hold one failing unit. The
    // fail_units key above replaced that list rather than adding to it.
    auto empty = NetworkConfig::parse("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->failing_units, (std::vector<std::string>{kNoFillUnit}));
    // In order: a fill above 1, a range whose end is below its start, a latency that is no number,
    // a negative seed, a switch that is neither on nor off, an unknown key, and a key without a
    // value.
    for (const char* bad : {"fill=2", "latency=1-0.5", "latency=x", "seed=-1", "fail=maybe", "colour=red", "fill"}) {
        std::string error;
        EXPECT_FALSE(NetworkConfig::parse(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST_F(NetworkTest, LoadsFillWithinTheLatencyOnTheWorkerAndTheSameSeedGivesTheSameTimes) {
    auto measure = [this] {
        // Setting the config again with the same seed restarts the random draws, which is why the
        // second call to measure can repeat the first.
        network().set_config(*NetworkConfig::parse("latency=0.3-1;seed=11"));
        std::vector<double> times;
        std::vector<long> frames_taken;
        for (int i = 0; i < 5; ++i) {
            auto ad = InterstitialAd::create(kTestInterstitialUnit);
            Seen seen;
            watch(*ad, seen);
            const double t0 = engine().time().unscaled_time;
            ad->load(AdRequest().add_keyword("game"));
            EXPECT_TRUE(run_until([&] { return ad->is_loaded(); }, 2.0));
            times.push_back(engine().time().unscaled_time - t0);
            // The runs are compared in whole frames, since differences taken from different start
            // times may disagree in their last bits even when the same number of frames passed.
            frames_taken.push_back(std::lround(times.back() / platform::HeadlessApp::kFrame));
            EXPECT_EQ(seen.take(), (std::vector<std::string>{"loaded"}));
            EXPECT_TRUE(seen.off_main) << "events arrive on the network's own thread";
        }
        return std::make_pair(times, frames_taken);
    };
    auto [a, frames_a] = measure();
    auto [b, frames_b] = measure();
    EXPECT_EQ(frames_a, frames_b);
    EXPECT_NE(frames_a[0], frames_a[1]) << "the latency is drawn, not fixed";
    // The answer is noticed on a frame boundary, so the upper bound allows two frames beyond the
    // longest latency; the lower one allows only for rounding.
    for (double t : a) {
        EXPECT_GE(t, 0.3 - 1e-6);
        EXPECT_LE(t, 1.0 + 2 * platform::HeadlessApp::kFrame);
    }
    auto reqs = network().take_requests();
    // Two measurements of five loads each. The record of requests survives the change of config
    // between them.
    ASSERT_EQ(reqs.size(), 10u);
    EXPECT_EQ(reqs[0].request.keywords, (std::vector<std::string>{"game"}));
}

TEST_F(NetworkTest, FailuresComeFromTheUnitTheSwitchTheScriptAndBeingOffline) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string unit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"failing unit", [] {}, kNoFillUnit, "failed:No fill"},
        {"fail switch", [this] { network().set_config(*NetworkConfig::parse("fail=1;message=Empty shelf")); },
         kTestBannerUnit, "failed:Empty shelf"},
        {"no fill at all", [this] { network().set_config(*NetworkConfig::parse("fill=0")); }, kTestBannerUnit,
         "failed:No fill"},
        {"scripted", [this] { network().script_next_load({false, 0.1, "scripted miss"}); }, kTestBannerUnit,
         "failed:scripted miss"},
        {"offline", [this] { settings.set("reachable", "0"); }, kTestBannerUnit,
         "failed:Network error: the device is offline"},
    };
    for (const Case& c : cases) {
        // Each case starts from the default config and a reachable network, so nothing leaks in
        // from the case before. This must come before arrange, or it would undo what the case sets
        // up.
        network().set_config(NetworkConfig{});
        settings.set("reachable", "1");
        c.arrange();
        auto ad = RewardedAd::create(c.unit);
        Seen seen;
        watch(*ad, seen);
        ad->load(AdRequest());
        seconds(1.2);
        EXPECT_EQ(seen.take(), (std::vector<std::string>{c.expected})) << c.name;
        EXPECT_FALSE(ad->is_loaded()) << c.name;
    }
}

TEST_F(NetworkTest, ASecondStartUpBeforeTheAnswerJoinsTheFirstAndALaterOneIsAnsweredAtOnce) {
    // Atomic because the answers may be counted on another thread than the one that reads them.
    std::atomic<int> answers{0};
    network().initialize([&] { ++answers; });
    network().initialize([&] { ++answers; });
    EXPECT_FALSE(network().initialized());
    seconds(0.5);
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(network().startups(), 1);
    EXPECT_TRUE(log.contains("local ad network: start-up already under way; this caller is answered with it"));
    network().initialize([&] { ++answers; });
    frames(2);
    EXPECT_EQ(answers, 3);
    // startups counts the real start-ups and initialize_calls the requests: three calls here led
    // to one start-up.
    EXPECT_EQ(network().startups(), 1);
    EXPECT_EQ(network().initialize_calls(), 3);
}

TEST_F(NetworkTest, BannerShowsOnceLoadedAtTheBottomFullWidthAndFollowsShowHideDestroy) {
    auto b = BannerView::create(kTestBannerUnit, AdSize::FullWidth, AdPosition::Bottom);
    Seen seen;
    watch(*b, seen);
    b->load(AdRequest());
    EXPECT_EQ(find(kBannerObject), nullptr) << "nothing is drawn before the load";
    seconds(1.2);
    auto* strip = find(kBannerObject);
    ASSERT_NE(strip, nullptr);
    auto r = strip->get_component<engine::UiRect>()->rect();
    EXPECT_FLOAT_EQ(r.x, 0.0f);
    EXPECT_FLOAT_EQ(r.y, 0.0f);
    EXPECT_FLOAT_EQ(r.w, 1080.0f);
    EXPECT_GT(r.h, 0.0f);
    b->hide();
    // Hiding takes effect without a frame in between, and show brings the banner back without
    // another load: the event list below has a single "loaded".
    EXPECT_EQ(find(kBannerObject), nullptr);
    b->show();
    ASSERT_NE(find(kBannerObject), nullptr);
    click(kBannerObject);
    frames(2);
    EXPECT_EQ(seen.take(), (std::vector<std::string>{"loaded", "opening", "left", "closed"}));
    b->destroy();
    frames(1);
    EXPECT_EQ(find(kBannerObject), nullptr);
    b->show();
    EXPECT_EQ(find(kBannerObject), nullptr) << "a destroyed banner stays gone";
}

TEST_F(NetworkTest, InterstitialBlocksInputShowsItsCloseButtonAfterTwoSecondsAndPlaysOnce) {
    auto ad = InterstitialAd::create(kTestInterstitialUnit);
    Seen seen;
    watch(*ad, seen);
    ad->load(AdRequest());
    seconds(1.2);
    ad->show();
    ASSERT_NE(find(kInterstitialObject), nullptr);
    EXPECT_TRUE(engine().input().blocked);
    EXPECT_FALSE(click(kCloseButton)) << "no close button yet";
    // The two waits bracket the limit: at 1.9 seconds the button must still be missing, at 2.1 it
    // must be there.
    seconds(1.9);
    EXPECT_EQ(find(kCloseButton), nullptr);
    seconds(0.2);
    // Following the link records "left" but does not end the ad, so it still has to be closed.
    click(kLearnMoreButton);
    ASSERT_TRUE(click(kCloseButton));
    frames(2);
    EXPECT_EQ(find(kInterstitialObject), nullptr);
    EXPECT_FALSE(engine().input().blocked);
    EXPECT_EQ(seen.take(), (std::vector<std::string>{"loaded", "opening", "left", "closed"}));
    EXPECT_FALSE(ad->is_loaded());
    ad->show();
    EXPECT_EQ(find(kInterstitialObject), nullptr) << "a creative plays once";
}

// A player on the keys presses Enter just as the interstitial comes up: that key follows no click-through. The
// ring waits for the close button and starts there; Enter then closes the ad.
TEST_F(NetworkTest, TheKeyboardRingWaitsForTheInterstitialsCloseAndNeverStartsOnItsClickThrough) {
    auto ad = InterstitialAd::create(kTestInterstitialUnit);
    Seen seen;
    watch(*ad, seen);
    ad->load(AdRequest());
    seconds(1.2);
    auto press = [&](engine::Key k) {
        // Key down and key up are both sent before the frame runs, so one frame has to handle a
        // whole press.
        app->platform().key(k, true);
        app->platform().key(k, false);
        frames(1);
    };
    press(engine::Key::Tab); // the ring shows (there is no game button: it stays where nothing is)
    ad->show();
    frames(1);
    press(engine::Key::Enter);
    press(engine::Key::Enter);
    auto* ring = engine().focus().button();
    // No button at all is as good as a button other than the click-through, hence the null check
    // first.
    EXPECT_TRUE(!ring || ring->game_object().name != kLearnMoreButton) << "the ring is not on the click-through";
    seconds(2.2);
    ASSERT_NE(find(kCloseButton), nullptr);
    ASSERT_NE(engine().focus().button(), nullptr);
    EXPECT_EQ(engine().focus().button()->game_object().name, kCloseButton);
    press(engine::Key::Enter);
    frames(2);
    EXPECT_EQ(find(kInterstitialObject), nullptr);
    EXPECT_EQ(seen.take(), (std::vector<std::string>{"loaded", "opening", "closed"})) << "no click-through was recorded";
}

TEST_F(NetworkTest, RewardedPaysAtTheEndOfTheCountdownAndClosingEarlyPaysNothing) {
    for (bool watch_to_end : {true, false}) {
        auto ad = RewardedAd::create(kTestRewardedUnit);
        Seen seen;
        watch(*ad, seen);
        ad->load(AdRequest());
        seconds(1.2);
        engine().time().time_scale = 0.0f; // the countdown runs in real time, paused game or not
        ad->show();
        auto* label = find(kCountdownLabel);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->get_component<engine::Text>()->text, "Reward in 5");
        // The countdown starts at 5, so 5.1 seconds passes its end and 4.5 does not. The close
        // button can be clicked in both passes, unlike the interstitial's, which appears late.
        seconds(watch_to_end ? 5.1 : 4.5);
        ASSERT_TRUE(click(kCloseButton));
        frames(2);
        // Both passes share one engine, so the pause has to be lifted before the next ad is
        // loaded.
        engine().time().time_scale = 1.0f;
        auto expected = watch_to_end ? std::vector<std::string>{"loaded", "opening", "earned:coins:10", "closed"}
                                     : std::vector<std::string>{"loaded", "opening", "closed"};
        EXPECT_EQ(seen.take(), expected) << (watch_to_end ? "watched" : "closed early");
    }
}

TEST_F(NetworkTest, RewardedShowFailsWhenNotLoadedOrWhileAnotherAdIsUp) {
    auto first = RewardedAd::create(kTestRewardedUnit);
    auto second = RewardedAd::create(kTestRewardedUnit);
    Seen s1, s2;
    watch(*first, s1);
    watch(*second, s2);
    second->show();
    frames(2);
    EXPECT_EQ(s2.take(), (std::vector<std::string>{"failed_to_show:the ad is not loaded"}));
    first->load(AdRequest());
    second->load(AdRequest());
    seconds(1.2);
    first->show();
    // The second ad is loaded by now, so the refusal can only come from the first one being on
    // screen.
    second->show();
    frames(2);
    EXPECT_EQ(s2.take(), (std::vector<std::string>{"loaded", "failed_to_show:another full-screen ad is showing"}));
    EXPECT_TRUE(second->is_loaded()) << "a refused show keeps the ad";
}

TEST_F(NetworkTest, AReloadMakesTheEarlierAnswerStaleAndDetachedHandlersHearNothing) {
    auto ad = InterstitialAd::create(kTestInterstitialUnit);
    int loaded = 0, detached_calls = 0;
    ad->on_loaded.attach([&] { ++loaded; });
    HandlerId gone = ad->on_loaded.attach([&] { ++detached_calls; });
    ad->on_loaded.detach(gone);
    EXPECT_EQ(ad->on_loaded.handler_count(), 1u);
    // Scripted answers are used up in the order they were added: the first load is answered at 0.2
    // seconds and the second at 0.9. At 0.5 the first answer is past but must not count; at 1.1
    // the second has arrived, and on_loaded has fired once.
    network().script_next_load({true, 0.2, ""});
    network().script_next_load({true, 0.9, ""});
    ad->load(AdRequest());
    ad->load(AdRequest());
    seconds(0.5);
    EXPECT_FALSE(ad->is_loaded()) << "the first load's answer is stale";
    seconds(0.6);
    EXPECT_TRUE(ad->is_loaded());
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(detached_calls, 0);
}

TEST(AdsNetworkLifetime, TheEnginesEndJoinsTheWorkerAndLeavesAdsInert) {
    const int before = thread_count();
    // Declared outside the block so that the ad outlives the app and its network.
    std::shared_ptr<InterstitialAd> survivor;
    {
        platform::HeadlessApp app(one_empty_scene());
        app.engine().scenes().load_now(0);
        app.frame();
        survivor = InterstitialAd::create(kTestInterstitialUnit);
        survivor->load(AdRequest());
        EXPECT_GT(thread_count(), before);
    }
    // The count is read straight after the block, so the worker must have ended by the time the
    // app's destruction returns, not merely have been told to stop.
    EXPECT_EQ(thread_count(), before) << "no thread of the network outlives its engine";
    survivor->load(AdRequest()); // the network is gone: nothing happens, nothing crashes
    EXPECT_FALSE(survivor->is_loaded());
}
