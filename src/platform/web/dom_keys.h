// The page's keyboard and pad, read without the browser: a KeyboardEvent's key and the standard pad layout's
// button numbers, as the engine's keys and pad buttons.
#pragma once

#include <optional>
#include <string_view>

#include "engine/input.h"

namespace platform {

// A KeyboardEvent's `key` ("ArrowUp", "Enter", " ", "u", "7", "-" ...); none for keys the game does not read.
std::optional<engine::Key> dom_key(std::string_view key);
// A button of the Gamepad API's standard layout by its index (0 A, 1 B, 2 X, 3 Y, 4 and 5 the shoulders,
// 8 back, 9 start, 12 to 15 the d-pad); none for the rest.
std::optional<engine::PadButton> dom_pad_button(int index);

} // namespace platform
