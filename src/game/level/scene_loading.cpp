// The shared loading routine.
#include "game/level/scene_loading.h"

#include <cfenv>
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/log.h"

namespace game {

std::string loading_percent_text(float progress) {
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    double pct = std::nearbyint(static_cast<double>(progress) * 111.111);
    return std::to_string(static_cast<long long>(pct)) + "%";
}

float loading_bar_fill(LoadingDisplay::Bar formula, float progress) {
    return formula == LoadingDisplay::Bar::Scaled ? progress * 1.1111f : progress + 0.1f;
}

bool scene_exists(int scene_id) {
    if (engine::Engine::current().scenes().table().has(scene_id)) return true;
    engine::Log::error("LoadScene: build index " + std::to_string(scene_id) + " names no scene; staying here");
    return false;
}

namespace {
void show_progress(const LoadingDisplay& d, float p) {
    if (d.is_circle && d.status) {
        d.status->text = loading_percent_text(p);
        if (d.spin) d.spin->fill_amount = p * 1.1111f;
    }
    if (d.is_bar && d.bar) d.bar->fill_amount = loading_bar_fill(d.formula, p);
}
} // namespace

engine::Routine load_scene_routine(int scene_id, LoadingDisplay d, std::shared_ptr<engine::SceneLoad>* async) {
    // The 2-second wait (real time) is most of what the player waits for: the bar and the percentage
    // move through it smoothly, to 95 %, and the load itself takes them the rest of the way.
    constexpr double kWait = 2.0;
    constexpr float kWaitShare = 0.95f * 0.9f; // a progress of 0.9 reads 100 %
    const double start = engine::Engine::current().time().unscaled_time;
    for (;;) {
        const double waited = engine::Engine::current().time().unscaled_time - start;
        if (waited >= kWait - engine::kTimeEpsilon) break;
        show_progress(d, kWaitShare * static_cast<float>(waited / kWait));
        co_await engine::next_frame();
    }
    auto load = engine::Engine::current().scenes().load_async(scene_id);
    if (async) *async = load;
    if (!load) co_return; // refused and logged by the scene manager
    for (;;) {
        if (load->is_done()) co_return;
        show_progress(d, std::max(kWaitShare, load->progress()));
        co_await engine::next_frame();
    }
}

} // namespace game
