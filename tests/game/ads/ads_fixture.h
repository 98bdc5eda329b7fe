// Shared set-up of the ads tests: a fresh run, settings put back afterwards, a recorder for analytics, frame helpers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <chrono>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "engine/web.h"
#include "game/state/game_manager.h"
#include "platform/headless/headless_app.h"
#include "sdk/ads/ads.h"
#include "sdk/analytics/analytics.h"

namespace ads_test {

// Sets settings for one test and restores what was there before. Only for settings whose empty value
// reads as their default (the store cannot forget a name): reachable, ads_fill, fetchURL.
class ScopedSettings {
public:
    ~ScopedSettings() {
        auto& s = engine::Settings::global();
        for (auto& [name, old] : saved_) {
            if (old.first) s.set(name, old.second);
            else s.set(name, ""); // the store has no erase; every reader treats "" as its default
        }
    }
    void set(const std::string& name, const std::string& value) {
        auto& s = engine::Settings::global();
        if (!saved_.count(name)) saved_[name] = {s.has(name), s.get(name)};
        s.set(name, value);
    }

private:
    std::map<std::string, std::pair<bool, std::string>> saved_;
};

struct AdsFixture : ::testing::Test {
    ScopedSettings settings;
    std::shared_ptr<sdk::analytics::RecordingAnalytics> analytics = std::make_shared<sdk::analytics::RecordingAnalytics>();
    sdk::analytics::ScopedAnalytics analytics_scope{analytics};
    engine::LogCapture log;
    std::unique_ptr<platform::HeadlessApp> app;

    AdsFixture() {
        game::reset_run_state();
        settings.set("reachable", "1");
        settings.set("ads_fill", "latency=0.3-1;seed=7");
        settings.set("fetchURL", "");
    }
    ~AdsFixture() override {
        app.reset(); // the engine's end joins the ad network's worker
        game::reset_run_state();
    }

    // `prepare` runs on the new engine before the scene loads (stored preferences, say).
    void open(engine::BuildTable table, int scene, const std::function<void()>& prepare = {}) {
        app = std::make_unique<platform::HeadlessApp>(std::move(table));
        if (prepare) prepare();
        app->engine().scenes().load_now(scene);
        app->frame();
    }
    engine::Engine& engine() { return app->engine(); }
    sdk::ads::Network& network() { return sdk::ads::network(); }
    void frame() { app->frame(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void seconds(double t) {
        for (double done = 0.0; done + 1e-9 < t; done += platform::HeadlessApp::kFrame) frame();
    }
    // Steps frames until `done` holds or `limit` seconds of frames have passed.
    bool run_until(const std::function<bool()>& done, double limit = 10.0) {
        for (double t = 0; t < limit; t += platform::HeadlessApp::kFrame) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    // Real seconds after which a wait on a real server counts as a hang: far beyond what a loaded machine takes.
    static constexpr double kHangSeconds = 120.0;
    // Steps frames in real time, 60 a second, until `done` holds; false after `limit` real seconds. For
    // answers from a real server: simulated time then passes no faster than the transfers' own.
    bool run_until_realtime(const std::function<bool()>& done, double limit = kHangSeconds) {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        auto next = start;
        while (!done()) {
            if (std::chrono::duration<double>(Clock::now() - start).count() >= limit) return done();
            app->frame();
            next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(platform::HeadlessApp::kFrame));
            std::this_thread::sleep_until(next);
        }
        return true;
    }
    // Until no web request is in flight at the end of two frames in a row (the lab's wait-web).
    bool wait_web(double limit = kHangSeconds) {
        int quiet = 0;
        return run_until_realtime([&] { return (quiet = engine::web_open_urls().empty() ? quiet + 1 : 0) >= 2; }, limit);
    }
    // The active object of that name, or none.
    engine::GameObject* find(const std::string& name) { return engine().find(name); }
    bool click(const std::string& name) {
        auto* o = find(name);
        auto* b = o ? o->get_component<engine::Button>() : nullptr;
        if (!b || !b->enabled()) return false;
        b->click();
        return true;
    }
    std::vector<sdk::analytics::AdAction> ad_actions() {
        std::vector<sdk::analytics::AdAction> out;
        for (auto& e : analytics->take_events())
            if (e.kind == sdk::analytics::RecordingAnalytics::Event::Kind::Ad) out.push_back(e.action);
        return out;
    }
};

} // namespace ads_test
