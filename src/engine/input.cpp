// Folds one frame's input events into the pointer and key state.
#include "engine/input.h"

#include <atomic>

namespace engine {

void Input::begin_frame(const std::vector<InputEvent>& events) {
    static std::atomic<std::uint64_t> frames{0};
    serial_ = ++frames;
    down_ = up_ = false;
    escape_down_ = escape_up_ = false;
    overlay_down_ = overlay_up_ = false;
    if (blocked) {
        held_ = false;
        primary_ = -1;
        escape_held_ = false;
        for (const auto& e : events) {
            if (e.type == InputEvent::Type::PointerDown) overlay_down_ = true;
            if (e.type == InputEvent::Type::PointerUp) overlay_up_ = true;
            if (e.type != InputEvent::Type::KeyDown && e.type != InputEvent::Type::KeyUp) overlay_position_ = e.position;
        }
        return;
    }
    for (const auto& e : events) {
        switch (e.type) {
        case InputEvent::Type::PointerDown:
            if (primary_ != -1) break; // one finger only
            primary_ = e.pointer_id;
            down_ = held_ = true;
            position_ = press_position_ = e.position;
            break;
        case InputEvent::Type::PointerMove:
            if (e.pointer_id == primary_ || (primary_ == -1 && e.pointer_id == 0)) position_ = e.position;
            break;
        case InputEvent::Type::PointerUp:
            if (e.pointer_id != primary_) break;
            primary_ = -1;
            up_ = true;
            held_ = false;
            position_ = e.position;
            break;
        case InputEvent::Type::KeyDown:
            if (!escape_held_) escape_down_ = true;
            escape_held_ = true;
            break;
        case InputEvent::Type::KeyUp:
            if (escape_held_) escape_up_ = true;
            escape_held_ = false;
            break;
        }
    }
}

} // namespace engine
