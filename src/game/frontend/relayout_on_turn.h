// Lays a menu screen out again when the window turns between portrait and landscape, or the look changes: the
// screen is built anew for the new shape or look at the next frame (its state lives in the stored preferences and the run's record).
#pragma once

#include "engine/engine.h"
#include "engine/ui_scale.h"
#include "game/state/look.h"

namespace game {

class Relayout_On_Turn : public engine::ComponentT<Relayout_On_Turn> {
public:
    void start() override {
        wide_ = engine::ui_wide(engine::Engine::current().screen_size());
        dark_ = look::dark();
    }
    void update() override {
        auto& e = engine::Engine::current();
        const bool wide = engine::ui_wide(e.screen_size());
        // The look changed (Settings, or the system's night look): the screen is built again in the new look.
        const bool dark = look::dark();
        if ((wide == wide_ && dark == dark_) || e.scenes().load_pending()) return;
        wide_ = wide;
        dark_ = dark;
        // At the top of the next frame, before anything of it runs or is drawn, as a fresh start would build it.
        if (const engine::Scene* here = e.scenes().active_scene(); here && here->build_index() >= 0)
            e.post([index = here->build_index()] { engine::Engine::current().scenes().load_now(index); });
    }

private:
    bool wide_ = false;
    bool dark_ = false;
};

} // namespace game
