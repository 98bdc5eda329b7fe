// Folds one frame's input events into the pointer and key state; maps a pad onto the keys.
#include "engine/input.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
// Indexed by the value of Key, so the order must match the enum's. A name left out at the end
// would still compile and leave an empty name there.
constexpr std::array<std::string_view, kKeyCount> kKeyNames{
    "escape", "up", "down", "left", "right", "enter", "space", "tab", "shift", "u", "backspace", "h",
    "0",      "1",  "2",    "3",    "4",     "5",     "6",     "7",   "8",     "9", "dash", "r"};
} // namespace

// Key::Count gives an empty name, since its value is one past the table's end.
std::string_view key_name(Key key) { return key == Key::Count ? std::string_view() : kKeyNames[static_cast<std::size_t>(key)]; }

// A linear search with an exact, case-sensitive match; an unknown name gives none.
std::optional<Key> key_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kKeyCount; ++i)
        if (kKeyNames[i] == name) return static_cast<Key>(i);
    return std::nullopt;
}

char key_char(Key key) {
    // Relies on Digit0 to Digit9 being consecutive in the enum: Digit7 is seven past Digit0, so it
    // gives '0' + 7, which is '7'.
    if (key >= Key::Digit0 && key <= Key::Digit9) return static_cast<char>('0' + (static_cast<int>(key) - static_cast<int>(Key::Digit0)));
    return key == Key::Dash ? '-' : '\0';
}

void Input::begin_frame(const std::vector<InputEvent>& events) {
    // Shared by every Input in the process and atomic, so engines on different threads still draw
    // different numbers. The first frame gets 1, so the 0 of an Input that has had no frame
    // matches none.
    static std::atomic<std::uint64_t> frames{0};
    serial_ = ++frames;
    down_ = up_ = false;
    // Only the edges last a single frame; `held` carries over until a KeyUp or a blocked frame
    // clears it.
    for (auto& k : keys_) k.down = k.up = false;
    pressed_.clear();
    overlay_keys_.clear();
    overlay_down_ = overlay_up_ = false;
    if (blocked) {
        // A press or key held when the block begins is dropped without an up edge. As primary_ is
        // -1 again, the finger's later lift matches nothing, so the game gets no release for a
        // press it lost.
        held_ = false;
        primary_ = -1;
        for (auto& k : keys_) k.held = false;
        for (const auto& e : events) {
            if (e.type == InputEvent::Type::PointerDown) overlay_down_ = true;
            if (e.type == InputEvent::Type::PointerUp) overlay_up_ = true;
            if (e.type == InputEvent::Type::KeyDown && e.key != Key::Count) overlay_keys_.push_back(e.key);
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
            // With nothing pressed, pointer 0 still moves the position, so a mouse can hover;
            // other ids are followed only while they are the primary.
            if (e.pointer_id == primary_ || (primary_ == -1 && e.pointer_id == 0)) position_ = e.position;
            break;
        case InputEvent::Type::PointerUp:
            if (e.pointer_id != primary_) break;
            primary_ = -1;
            // down_ stays set when the press came in this same frame, so a quick tap reports both
            // down and up, with held_ false.
            up_ = true;
            held_ = false;
            position_ = e.position;
            break;
        case InputEvent::Type::KeyDown: {
            if (e.key == Key::Count) break;
            KeyState& k = keys_[index(e.key)];
            // A repeated KeyDown for a key already held makes no new edge. Down, up, down within
            // one frame enters the key in pressed_ twice.
            if (!k.held) {
                k.down = true;
                pressed_.push_back(e.key);
            }
            k.held = true;
            break;
        }
        case InputEvent::Type::KeyUp: {
            if (e.key == Key::Count) break;
            KeyState& k = keys_[index(e.key)];
            if (k.held) k.up = true;
            k.held = false;
            break;
        }
        }
    }
}

namespace {
constexpr std::size_t kStickSlot = static_cast<std::size_t>(PadButton::Count); // then up, down, left, right
constexpr float kStickPress = 0.5f, kStickLetGo = 0.33f;

// The keys a pad slot holds down, in the order they go down (Shift before Tab).
std::vector<Key> slot_keys(std::size_t slot) {
    // Past the buttons, the offset picks the arrow: kStickSlot + 2 gives Left.
    if (slot >= kStickSlot) return {std::array{Key::Up, Key::Down, Key::Left, Key::Right}[slot - kStickSlot]};
    switch (static_cast<PadButton>(slot)) {
    case PadButton::A: return {Key::Enter};
    case PadButton::B:
    case PadButton::Start: return {Key::Escape};
    case PadButton::Back: return {Key::R};
    case PadButton::X: return {Key::U};
    case PadButton::Y: return {Key::H};
    case PadButton::Up: return {Key::Up};
    case PadButton::Down: return {Key::Down};
    case PadButton::Left: return {Key::Left};
    case PadButton::Right: return {Key::Right};
    case PadButton::LeftShoulder: return {Key::Shift, Key::Tab};
    case PadButton::RightShoulder: return {Key::Tab};
    case PadButton::Count: break;
    }
    return {};
}
} // namespace

void PadKeys::set(int slot, bool down, std::vector<InputEvent>& out) {
    auto s = static_cast<std::size_t>(slot);
    // A negative slot turns into a huge index in the cast and is refused here too. An unchanged
    // state emits nothing, so repeated reports from a pad are harmless.
    if (s >= held_.size() || held_[s] == down) return;
    held_[s] = down;
    std::vector<Key> keys = slot_keys(s);
    // Releases run backwards, so the left shoulder sends Shift down, Tab down, then Tab up, Shift
    // up: Tab is never down without its Shift.
    if (!down) std::reverse(keys.begin(), keys.end());
    for (Key k : keys) {
        InputEvent e;
        e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
        e.key = k;
        out.push_back(e);
    }
}

void PadKeys::button(PadButton b, bool down, std::vector<InputEvent>& out) {
    if (b == PadButton::Count) return;
    set(static_cast<int>(b), down, out);
}

void PadKeys::axis(PadAxis a, float value, std::vector<InputEvent>& out) {
    // Each half of an axis is a direction of its own, held past kStickPress and let go below kStickLetGo.
    const int negative = static_cast<int>(kStickSlot) + (a == PadAxis::LeftX ? 2 : 0); // up or left
    const int positive = negative + 1;                                                 // down or right
    // Between the two thresholds a slot keeps its state: at 0.4 a held direction stays held and a
    // free one stays free.
    auto follow = [&](int slot, float amount) {
        const bool held = held_[static_cast<std::size_t>(slot)];
        if (!held && amount > kStickPress) set(slot, true, out);
        else if (held && amount < kStickLetGo) set(slot, false, out);
    };
    // The negated value makes up or left a positive amount: -0.6 on LeftY presses Up, while Down
    // sees -0.6 and lets go if it was held.
    follow(negative, -value);
    follow(positive, value);
}

void PadKeys::release_all(std::vector<InputEvent>& out) {
    // Goes through set(), so only slots still held emit key-ups, and a second call adds nothing.
    for (std::size_t s = 0; s < held_.size(); ++s) set(static_cast<int>(s), false, out);
}

} // namespace engine
