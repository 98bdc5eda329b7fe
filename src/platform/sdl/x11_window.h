// What the X server says of a window's screen, where SDL assumes (a full screen needs a window manager to make it).
#pragma once

#include <optional>

struct SDL_Window;

namespace platform {

// Whether a window manager runs on the window's X screen (one that says so on the root window, as they all do).
// None off X.
std::optional<bool> x11_window_manager_running(SDL_Window* window);

} // namespace platform
