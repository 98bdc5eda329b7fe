// The loading screen every controller uses to change scenes: wait, start the load, show its progress.
#pragma once

#include <memory>

#include "engine/game_object.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace game {

// What differs between the controllers: their display elements and the bar's formula.
struct LoadingDisplay {
    enum class Bar { Scaled, Offset }; // progress x 1.1111, or progress + 0.1
    engine::Ref<engine::Text> status;  // the percentage
    engine::Ref<engine::Image> bar;
    engine::Ref<engine::Image> spin;   // none on controllers without a spinner
    bool is_bar = false;
    bool is_circle = false;
    Bar formula = Bar::Scaled;
};

// The percentage text for a load progress (100 / 0.9 scale, halves to even): 0.45 gives "50%".
std::string loading_percent_text(float progress);
float loading_bar_fill(LoadingDisplay::Bar formula, float progress);

// The routine: waits 2 s of real time, starts the load of `scene_id` (kept in *async), then once a
// frame shows its progress until the engine reports it done. It belongs to the calling controller,
// which owns `*async`.
engine::Routine load_scene_routine(int scene_id, LoadingDisplay display, std::shared_ptr<engine::SceneLoad>* async);

// True when `scene_id` names a scene of the build; otherwise logs an error (the caller stays).
bool scene_exists(int scene_id);

} // namespace game
