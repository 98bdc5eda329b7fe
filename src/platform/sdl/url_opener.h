// Opening links on the desktop: the scheme check and a shell-free spawn of the system's opener.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The engine's url_allowed(): web links to a host name and the store app's details links; nothing else leaves the game.
bool url_scheme_allowed(std::string_view url);

// Starts `program url` in a session of its own (no shell): its process id, or -1 when it could not be forked.
// Never waits for the opener; ask opener_done() now and then until it answers, which also reaps it.
int spawn_opener(const std::string& program, std::string_view url);
// None while the opener runs; then whether it opened the link (it started and ended with status 0).
std::optional<bool> opener_done(int pid);

} // namespace platform
