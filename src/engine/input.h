// Input: platform events become one frame's pointer and key state.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"

namespace engine {

enum class Key { Escape };

struct InputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp };
    Type type = Type::PointerMove;
    int pointer_id = 0; // mouse: 0; touches: their ids
    Vec2 position{0.0f}; // pixels, origin bottom-left, y up
    Key key = Key::Escape;
};

class Input {
public:
    // With multi-touch off only the first finger down is followed until it lifts.
    bool multi_touch = true;
    // While set (a full-screen ad shows), the game sees no input at all.
    bool blocked = false;

    bool pointer_down() const { return down_; }
    bool pointer_up() const { return up_; }
    bool pointer_held() const { return held_; }
    Vec2 pointer_position() const { return position_; }
    // Where the pointer went down: a frame late after an idle pause may hold a press, its moves and even its
    // release together, and a press is meant where the finger landed, not where it has got to.
    Vec2 pointer_press_position() const { return press_position_; }
    bool key_down(Key) const { return escape_down_; }
    bool key_up(Key) const { return escape_up_; }
    bool key_held(Key) const { return escape_held_; }
    // While blocked, only the full-screen overlay that blocks the game reads the pointer, here.
    bool overlay_pointer_down() const { return overlay_down_; }
    bool overlay_pointer_up() const { return overlay_up_; }
    Vec2 overlay_pointer_position() const { return overlay_position_; }

    void begin_frame(const std::vector<InputEvent>& events);
    // Unique to this frame's input across every engine of the process, so per-frame work keyed on it
    // (the UI's press routing) never mistakes a new engine's frame for one it already handled.
    std::uint64_t serial() const { return serial_; }

private:
    std::uint64_t serial_ = 0;
    bool down_ = false, up_ = false, held_ = false;
    Vec2 position_{0.0f};
    Vec2 press_position_{0.0f};
    int primary_ = -1;
    bool escape_down_ = false, escape_up_ = false, escape_held_ = false;
    bool overlay_down_ = false, overlay_up_ = false;
    Vec2 overlay_position_{0.0f};
};

} // namespace engine
