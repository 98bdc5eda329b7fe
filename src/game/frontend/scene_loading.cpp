// The shared loading routine.
#include "game/frontend/scene_loading.h"

#include <cfenv>
#include <cmath>

#include "engine/engine.h"
#include "engine/log.h"

namespace game {

// Loads a scene while showing its progress. The routine waits two real seconds, starts the
// asynchronous load, hands the handle to its caller and then updates the circle or bar once a
// frame until the load is done. The helpers turn raw progress into a percentage or a fill amount,
// and the existence check lets callers turn down an unknown index before they change the screen.
std::string loading_percent_text(float progress) {
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    double pct = std::nearbyint(static_cast<double>(progress) * 111.111);
    return std::to_string(static_cast<long long>(pct)) + "%";
}

float loading_bar_fill(LoadingDisplay::Bar formula, float progress) {
    // At progress 0.9 both formulas come out at about a full bar (0.9 * 1.1111 = 0.99999, 0.9 +
    // 0.1 = 1.0), but at 0 the offset one already shows a tenth.
    return formula == LoadingDisplay::Bar::Scaled ? progress * 1.1111f : progress + 0.1f;
}

bool scene_exists(int scene_id) {
    if (engine::Engine::current().scenes().table().has(scene_id)) return true;
    engine::Log::error("LoadScene: build index " + std::to_string(scene_id) + " names no scene; staying here");
    return false;
}

engine::Routine load_scene_routine(int scene_id, LoadingDisplay d, std::shared_ptr<engine::SceneLoad>* async) {
    co_await engine::wait_seconds_realtime(2.0);
    auto load = engine::Engine::current().scenes().load_async(scene_id);
    // Handed over before the null check, so after a refused load the caller holds a null handle.
    if (async) *async = load;
    if (!load) co_return; // refused and logged by the scene manager
    for (;;) {
        if (load->is_done()) co_return;
        float p = load->progress();
        if (d.is_circle && d.status) {
            d.status->text = loading_percent_text(p);
            if (d.spin) d.spin->fill_amount = p * 1.1111f;
        }
        if (d.is_bar && d.bar) d.bar->fill_amount = loading_bar_fill(d.formula, p);
        co_await engine::next_frame();
    }
}

} // namespace game
