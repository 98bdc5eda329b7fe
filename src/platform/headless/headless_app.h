// A headless engine with its platform, stepped frame by frame: for tests, tools and benchmarks.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "engine/prefs.h"
#include "platform/headless/headless_platform.h"

namespace platform {

class HeadlessApp {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    explicit HeadlessApp(engine::BuildTable table, std::unique_ptr<engine::PrefBackend> prefs = nullptr,
                         glm::ivec2 screen = {1080, 1920})
        : platform_(screen),
          engine_(platform_, std::move(table),
                  prefs ? std::move(prefs) : std::make_unique<engine::MemoryPrefBackend>()) {}

    engine::Engine& engine() { return engine_; }
    HeadlessPlatform& platform() { return platform_; }

    void frame(double dt = kFrame) {
        platform_.advance(dt);
        engine_.step();
    }
    void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    // Steps whole frames until at least `t` seconds of unscaled time have passed.
    int seconds(double t, double dt = kFrame) {
        int n = 0;
        for (double done = 0.0; done + 1e-9 < t; done += dt, ++n) frame(dt);
        return n;
    }

private:
    HeadlessPlatform platform_;
    engine::Engine engine_;
};

} // namespace platform
