// What both web transports share: the scheme of an address, and the checks and decoding of a fetched image.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/web.h"

namespace engine::detail {

// Lower-case scheme of `url`, or empty when it has none.
std::string url_scheme(std::string_view url);
// Empty when `body` is a PNG or JPEG whose header reads and whose sides are within WebLimits; else why not.
// Cheap: the header only, so it runs before any decoding.
std::string check_image(const std::string& body);
// Decodes a checked body to RGBA; null with `error` set when the data is damaged.
std::shared_ptr<Texture> decode_image(const std::string& body, std::string& error);

} // namespace engine::detail
