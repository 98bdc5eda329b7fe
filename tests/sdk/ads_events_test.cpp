// The hop of ad events from the network's worker to the main thread: handler lists and the engine's queue under threads.
// Also built alone under ThreadSanitizer (see the ads README).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "game/ads/ad_handlers.h"
#include "platform/headless/headless_app.h"
#include "sdk/ads/ads.h"

namespace {

// Drives ad events and posted callbacks from several threads at once and checks what reaches the
// main thread. The first test raises a bare event on a second thread while handlers come and go.
// The others build a headless app on an empty scene, where queued work runs only as frames are
// stepped, so they keep stepping frames until the answers are in and then compare counts and
// thread ids.
engine::BuildTable one_empty_scene() {
    engine::BuildTable t;
    t.add(0, "Empty", [](engine::Scene&) {});
    return t;
}

// Counts the answers it gets and notes any that arrive off the main thread.
class Listener : public engine::ComponentT<Listener> {
public:
    std::thread::id main = std::this_thread::get_id();
    int loaded = 0;
    int failed = 0;
    bool off_main = false;
    std::vector<std::string> messages;
    void on_loaded() {
        off_main |= std::this_thread::get_id() != main;
        ++loaded;
    }
    void on_failed(std::string m) {
        off_main |= std::this_thread::get_id() != main;
        ++failed;
        messages.push_back(std::move(m));
    }
};

} // namespace

// Every raise reaches every handler attached for the whole of it, exactly once, with its value; a detached handler
// is never called again once detach has returned.
TEST(AdEventQueue, HandlersAttachAndDetachWhileAnotherThreadRaises) {
    sdk::ads::Event<int> event;
    constexpr int kHandlers = 2000;
    std::vector<std::atomic<long>> calls(kHandlers);
    std::atomic<long> witness_sum{0}, witness_calls{0};
    std::atomic<int> raised{0};
    std::atomic<bool> stop{false};
    // Attached before the raises start and kept: it sees each of them.
    event.attach([&](int v) {
        witness_sum += v;
        ++witness_calls;
    });
    // The raiser raises at least once, and the attaching starts only after its first raise, so the two overlap
    // however the threads are scheduled (a loaded machine may start the raiser after the loop below has ended).
    std::thread raiser([&] {
        for (int i = 1; i <= 20000; ++i) {
            event.raise(i);
            raised = i;
            if (stop) break;
        }
    });
    while (raised.load() == 0) std::this_thread::yield();
    for (int i = 0; i < kHandlers; ++i) {
        auto id = event.attach([&calls, i](int) { ++calls[static_cast<std::size_t>(i)]; });
        if (i % 3 != 0) event.detach(id);
    }
    stop = true;
    raiser.join();
    const long n = raised.load();
    ASSERT_GT(n, 0);
    EXPECT_EQ(event.handler_count(), 668u) << "the witness and every third handler";
    EXPECT_EQ(witness_calls.load(), n) << "one call a raise";
    EXPECT_EQ(witness_sum.load(), n * (n + 1) / 2) << "each raise's own value, each once";
    for (int i = 0; i < kHandlers; ++i) EXPECT_LE(calls[static_cast<std::size_t>(i)].load(), n) << "handler " << i;

    // One more raise, with nothing else running: exactly the kept handlers answer, once each.
    std::vector<long> before(kHandlers);
    for (int i = 0; i < kHandlers; ++i) before[static_cast<std::size_t>(i)] = calls[static_cast<std::size_t>(i)];
    event.raise(1);
    for (int i = 0; i < kHandlers; ++i)
        EXPECT_EQ(calls[static_cast<std::size_t>(i)] - before[static_cast<std::size_t>(i)], i % 3 == 0 ? 1 : 0) << "handler " << i;
    EXPECT_EQ(witness_calls.load(), n + 1);
}

TEST(AdEventQueue, PostsFromManyThreadsAllRunOnTheMainThreadWhileFramesRun) {
    platform::HeadlessApp app(one_empty_scene());
    app.engine().scenes().load_now(0);
    const auto main = std::this_thread::get_id();
    int ran = 0;
    bool off_main = false;
    std::atomic<int> producers_done{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p)
        producers.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                app.engine().post([&] {
                    off_main |= std::this_thread::get_id() != main;
                    ++ran; // main thread only: no lock needed
                });
            ++producers_done;
        });
    while (producers_done < 4) app.frame();
    for (auto& t : producers) t.join();
    // A producer can post its last callbacks after the loop's final frame has emptied the queue,
    // so one more frame runs what is left. The total is then 4 times 500.
    app.frame();
    EXPECT_EQ(ran, 2000);
    EXPECT_FALSE(off_main);
}

TEST(AdEventQueue, LoadAnswersReachTheComponentOnTheMainThreadWhileHandlersAreSwapped) {
    platform::HeadlessApp app(one_empty_scene());
    app.engine().scenes().load_now(0);
    auto& obj = app.engine().scenes().active_scene()->create("Listener");
    auto& listener = obj.add_component<Listener>();
    engine::Ref<Listener> self(&listener);
    auto& net = sdk::ads::network();
    net.set_config(*sdk::ads::NetworkConfig::parse("latency=0"));
    game::AdHandlers handlers;
    int loads = 0;
    for (int frame = 0; frame < 300; ++frame) {
        // A new ad every few frames, as the manager replaces ads after their events.
        if (frame % 3 == 0) {
            // Ads are made on frames 0, 3, 6 up to 297, so 100 in all. The even ones, 0, 6 up to
            // 294, ask for the unit without fill, which gives the 50 failures expected below.
            auto ad = sdk::ads::InterstitialAd::create(frame % 2 ? sdk::ads::kTestInterstitialUnit : sdk::ads::kNoFillUnit);
            handlers.reset(ad);
            handlers.attach(ad->on_loaded, self, &Listener::on_loaded);
            handlers.attach(ad->on_failed_to_load, self, &Listener::on_failed);
            ad->load(sdk::ads::AdRequest());
            ++loads;
        }
        app.frame();
    }
    app.frames(3);
    EXPECT_FALSE(listener.off_main);
    EXPECT_EQ(listener.loaded + listener.failed, loads);
    EXPECT_EQ(listener.failed, 50);
    for (auto& m : listener.messages) EXPECT_EQ(m, "No fill");
}
