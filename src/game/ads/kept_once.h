// The rule of the components that live for the whole run on a kept object: the first to wake becomes the instance
// and its object is kept across scene loads; a later copy (every menu build makes one) never runs: switched off now
// (no start, no update, out of tag lookups), destroyed with its children at the end of the frame.
#pragma once

#include "engine/engine.h"

namespace game {

// True when `self` became the instance; false when it gave way to the one alive.
template <class T>
bool keep_once(engine::Ref<T>& instance, T& self) {
    if (instance) {
        self.game_object().set_active(false);
        engine::destroy(self.game_object());
        return false;
    }
    instance = engine::Ref<T>(&self);
    engine::Engine::current().scenes().keep_across_loads(self.game_object());
    return true;
}

} // namespace game
