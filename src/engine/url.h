// URLs: percent-encoding of outside values, the one check of what may be opened, and opening it without a shell.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Encodes every byte outside the unreserved set (A-Z a-z 0-9 - . _ ~) as %XX.
std::string percent_encode(std::string_view value);

// A DNS host name: dot-separated labels of letters, digits and inner hyphens, 1 to 63 bytes each, at most
// 253 in all. No port, path, user or query: whatever follows the host in a URL is the caller's own.
bool is_host_name(std::string_view host);

// What may leave the game: "http://" or "https://" with a host name (then an optional port and a path
// or query), and the store app's "market://details?id=<percent-encoded id>" with nothing else. Printable
// ASCII only, so no space or control character reaches an opener.
bool url_allowed(std::string_view url);

// Opens a URL that url_allowed() passes through the platform; anything else is refused with a log line.
// Returns whether it was handed on.
bool open_url(std::string_view url);

// The app's own store identifier (setting "app_id").
std::string app_id();

} // namespace engine
