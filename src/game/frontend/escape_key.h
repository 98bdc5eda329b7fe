// Scene wiring for the Escape / back key: runs its action when the key goes down with no blocking panel up
// (a panel that is up takes the key for itself).
#pragma once

#include <functional>
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"

namespace game {

class EscapeKey : public engine::ComponentT<EscapeKey> {
public:
    std::string call; // as a scene editor shows it
    std::function<void()> action;
    void wire(engine::Button::Listener w) {
        call = std::move(w.call);
        action = std::move(w.fn);
    }
    void update() override {
        if (engine::input().key_down(engine::Key::Escape) && engine::ui_escape_for_screen() && action) action();
    }
};

} // namespace game
