// Scene wiring for the Escape / back key: runs its action when the key goes down.
#pragma once

#include <functional>
#include <string>

#include "engine/engine.h"

namespace game {

class EscapeKey : public engine::ComponentT<EscapeKey> {
public:
    std::string call; // as a scene editor shows it
    std::function<void()> action;
    void update() override {
        if (engine::input().key_down(engine::Key::Escape) && action) action();
    }
};

} // namespace game
