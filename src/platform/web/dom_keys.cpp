// Key names and pad button numbers of the page, as the engine's.
#include "platform/web/dom_keys.h"

namespace platform {

// Turns the browser's key names and gamepad button indices into the engine's enums through two
// independent lookups that keep no state. Input the game has no use for gives nullopt, and
// on_key_event then leaves that key to the browser, so a key added here also loses its default
// action on the page.
std::optional<engine::Key> dom_key(std::string_view key) {
    using engine::Key;
    // One-character names are settled here, as the digit test and the switch both return; empty
    // and longer names go on to the table.
    if (key.size() == 1) {
        const char c = key[0];
        // Needs Digit0 to Digit9 to be consecutive in engine::Key: '7' gives Digit0 + 7.
        if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Digit0) + (c - '0'));
        switch (c) {
        case ' ': return Key::Space;
        case '-': return Key::Dash;
        case 'u':
        case 'U': return Key::U;
        case 'h':
        case 'H': return Key::H;
        case 'r':
        case 'R': return Key::R;
        default: return std::nullopt;
        }
    }
    struct Named {
        std::string_view name;
        Key key;
    };
    // Spacebar, Esc and the arrows without their prefix are the names some older browsers send.
    static constexpr Named names[] = {{"Escape", Key::Escape},   {"ArrowUp", Key::Up},         {"ArrowDown", Key::Down},
                                      {"ArrowLeft", Key::Left},  {"ArrowRight", Key::Right},   {"Enter", Key::Enter},
                                      {"Tab", Key::Tab},         {"Shift", Key::Shift},        {"Backspace", Key::Backspace},
                                      {"Spacebar", Key::Space},  {"Up", Key::Up},              {"Down", Key::Down},
                                      {"Left", Key::Left},       {"Right", Key::Right},        {"Esc", Key::Escape}};
    for (const Named& n : names)
        if (n.name == key) return n.key;
    return std::nullopt;
}

std::optional<engine::PadButton> dom_pad_button(int index) {
    using engine::PadButton;
    switch (index) {
    case 0: return PadButton::A;
    case 1: return PadButton::B;
    case 2: return PadButton::X;
    case 3: return PadButton::Y;
    case 4: return PadButton::LeftShoulder;
    case 5: return PadButton::RightShoulder;
    case 8: return PadButton::Back;
    case 9: return PadButton::Start;
    case 12: return PadButton::Up;
    case 13: return PadButton::Down;
    case 14: return PadButton::Left;
    case 15: return PadButton::Right;
    default: return std::nullopt;
    }
}

} // namespace platform
