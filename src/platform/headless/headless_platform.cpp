// Scripted input queue and clock of the headless backend.
#include "platform/headless/headless_platform.h"

namespace platform {
using engine::InputEvent;

// Queues scripted input in call order and hands the whole queue over at the next poll, clearing it
// so that each event arrives once. A release takes its position from the pointer's last press or
// move. Pointer events carry Escape merely as a filler key.
void HeadlessPlatform::poll_events(std::vector<InputEvent>& out) {
    out.insert(out.end(), queued_.begin(), queued_.end());
    queued_.clear();
}

void HeadlessPlatform::press(engine::Vec2 at, int pointer) {
    // The mask keeps the index within the sixteen slots: pointer 17 shares slot 1, though its
    // event still says 17.
    last_pos_[static_cast<std::size_t>(pointer & 15)] = at;
    queued_.push_back(InputEvent{InputEvent::Type::PointerDown, pointer, at, engine::Key::Escape});
}

void HeadlessPlatform::move(engine::Vec2 to, int pointer) {
    last_pos_[static_cast<std::size_t>(pointer & 15)] = to;
    queued_.push_back(InputEvent{InputEvent::Type::PointerMove, pointer, to, engine::Key::Escape});
}

void HeadlessPlatform::release(int pointer) {
    queued_.push_back(InputEvent{InputEvent::Type::PointerUp, pointer, last_pos_[static_cast<std::size_t>(pointer & 15)],
                                 engine::Key::Escape});
}

void HeadlessPlatform::key(engine::Key k, bool down) {
    queued_.push_back(InputEvent{down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp, 0, {}, k});
}

std::vector<std::string> HeadlessPlatform::take_opened_urls() {
    auto out = std::move(opened_urls_);
    opened_urls_.clear();
    return out;
}

} // namespace platform
