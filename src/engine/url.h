// URLs: percent-encoding of outside values, and opening a URL through the platform without a shell.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Encodes every byte outside the unreserved set (A-Z a-z 0-9 - . _ ~) as %XX.
std::string percent_encode(std::string_view value);

// Opens an http, https or store ("market") URL through the platform; anything else is refused
// with a log line. Returns whether it was handed on.
bool open_url(std::string_view url);

// The app's own store identifier (setting "app_id").
std::string app_id();

} // namespace engine
