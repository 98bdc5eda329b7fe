// Input: platform events become one frame's pointer and key state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine {

// The keys the game reads: Escape (and the phone's back), the arrows and the keys of keyboard play, and the
// digits and the dash of the code field. `Count` is not a key.
enum class Key {
    Escape,
    Up,
    Down,
    Left,
    Right,
    Enter,
    Space,
    Tab,
    Shift,
    U,
    Backspace,
    H,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Dash,
    R,
    Count
};
inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Count);

// Lower-case names, as scripts write them: "escape", "up", "enter", "space", "tab", "shift", "u", "backspace",
// "h", "0" ... "9", "dash", "r".
std::string_view key_name(Key key);
std::optional<Key> key_from_name(std::string_view name);
// The character a key types into a text field ('0'-'9', '-'), or 0.
char key_char(Key key);

struct InputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp };
    Type type = Type::PointerMove;
    int pointer_id = 0; // mouse: 0; touches: their ids
    Vec2 position{0.0f}; // pixels, origin bottom-left, y up
    Key key = Key::Escape;
};

// A game pad's controls, as every platform names them (the positions of a common pad's face buttons).
enum class PadButton { A, B, X, Y, Up, Down, Left, Right, LeftShoulder, RightShoulder, Start, Back, Count };
enum class PadAxis { LeftX, LeftY }; // -1 .. 1, y growing downwards as pads report it

// Turns one pad's buttons and stick into the key events they stand for, so a pad plays as the keys do:
// the d-pad and the stick are the arrows, A is Enter, B and Back are Escape, X undoes (U), Y asks for a hint
// (H), Back redoes (R), the shoulders walk the buttons (Shift+Tab, Tab), Start is Escape. The stick counts as an arrow past
// half way and lets go below a third, so a stick resting near the middle repeats nothing.
class PadKeys {
public:
    void button(PadButton b, bool down, std::vector<InputEvent>& out);
    void axis(PadAxis a, float value, std::vector<InputEvent>& out);
    // The pad went away: every key it holds goes up.
    void release_all(std::vector<InputEvent>& out);

private:
    void set(int slot, bool down, std::vector<InputEvent>& out);
    // Slots: the pad's buttons, then the stick's four directions.
    std::array<bool, static_cast<std::size_t>(PadButton::Count) + 4> held_{};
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
    bool key_down(Key k) const { return k != Key::Count && keys_[index(k)].down; }
    bool key_up(Key k) const { return k != Key::Count && keys_[index(k)].up; }
    bool key_held(Key k) const { return k != Key::Count && keys_[index(k)].held; }
    // The keys that went down this frame, in the order they did (a key typed twice in one frame counts twice).
    const std::vector<Key>& keys_pressed() const { return pressed_; }
    // While blocked, only the full-screen overlay that blocks the game reads the pointer, here.
    bool overlay_pointer_down() const { return overlay_down_; }
    bool overlay_pointer_up() const { return overlay_up_; }
    Vec2 overlay_pointer_position() const { return overlay_position_; }
    // ... and the keys that went down this frame, for the overlay's own buttons (its close).
    const std::vector<Key>& overlay_keys_pressed() const { return overlay_keys_; }

    void begin_frame(const std::vector<InputEvent>& events);
    // Unique to this frame's input across every engine of the process, so per-frame work keyed on it
    // (the UI's press routing) never mistakes a new engine's frame for one it already handled.
    std::uint64_t serial() const { return serial_; }

private:
    struct KeyState {
        bool down = false, up = false, held = false;
    };
    static std::size_t index(Key k) { return static_cast<std::size_t>(k); }

    std::uint64_t serial_ = 0;
    bool down_ = false, up_ = false, held_ = false;
    Vec2 position_{0.0f};
    Vec2 press_position_{0.0f};
    int primary_ = -1;
    std::array<KeyState, kKeyCount> keys_{};
    std::vector<Key> pressed_, overlay_keys_;
    bool overlay_down_ = false, overlay_up_ = false;
    Vec2 overlay_position_{0.0f};
};

} // namespace engine
