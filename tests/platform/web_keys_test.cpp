// The page's key names and the standard pad layout's buttons, as the engine reads them.
#include <gtest/gtest.h>

#include "platform/web/dom_keys.h"

namespace {
using engine::Key;
using engine::PadButton;

// A pair per accepted name, with the letters u, h and r in both cases and two spellings each for
// Escape and Up, so several names may give one key.
TEST(WebKeys, KeyboardEventKeysAreTheGamesKeysAndTheRestAreLeftToThePage) {
    const std::pair<const char*, Key> keys[] = {
        {"Escape", Key::Escape}, {"ArrowUp", Key::Up},  {"ArrowDown", Key::Down}, {"ArrowLeft", Key::Left},
        {"ArrowRight", Key::Right}, {"Enter", Key::Enter}, {" ", Key::Space},   {"Tab", Key::Tab},
        {"Shift", Key::Shift},   {"u", Key::U},         {"U", Key::U},          {"Backspace", Key::Backspace},
        {"h", Key::H},           {"H", Key::H},         {"0", Key::Digit0},     {"7", Key::Digit7},
        {"-", Key::Dash},        {"Esc", Key::Escape},  {"Up", Key::Up},        {"r", Key::R}, {"R", Key::R}};
    // An unknown name comes back empty, which never equals a key, so a missing entry fails here
    // with its name printed.
    for (auto [name, key] : keys) EXPECT_EQ(platform::dom_key(name), key) << name;
    // Names must match whole: "ArrowUpp" and "Enter " would get through a comparison of beginnings
    // only, and the empty name must give no key either.
    for (const char* other : {"a", "F5", "Control", "Meta", "", "ArrowUpp", "+", "Enter "})
        EXPECT_FALSE(platform::dom_key(other)) << other;
}

// The numbers accepted are not one unbroken range, so a bounds check alone could not replace the
// lookup.
TEST(WebKeys, TheStandardPadLayoutsButtonsByNumber) {
    const std::pair<int, PadButton> buttons[] = {{0, PadButton::A},  {1, PadButton::B},  {2, PadButton::X},
                                                 {3, PadButton::Y},  {4, PadButton::LeftShoulder},
                                                 {5, PadButton::RightShoulder}, {8, PadButton::Back},
                                                 {9, PadButton::Start}, {12, PadButton::Up}, {13, PadButton::Down},
                                                 {14, PadButton::Left}, {15, PadButton::Right}};
    for (auto [index, button] : buttons) EXPECT_EQ(platform::dom_pad_button(index), button) << index;
    // 6, 7, 10 and 11 are the gaps inside the range 0 to 15, while -1 and 16 lie just outside its
    // two ends.
    for (int other : {-1, 6, 7, 10, 11, 16, 99}) EXPECT_FALSE(platform::dom_pad_button(other)) << other;
}

} // namespace
