// Opening links on the desktop: the scheme check and a shell-free spawn of the system's opener.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The engine's url_allowed(): web links to a host name and the store app's details links; nothing else leaves the game.
bool url_scheme_allowed(std::string_view url);

// Starts `program url` detached from the game (no shell, no zombie left behind); false when the
// spawn itself failed. Never waits for the opener to finish.
bool spawn_opener(const std::string& program, std::string_view url);

} // namespace platform
