// What both web transports (libcurl's, the browser's) share: the requests' entry points over a transport seam, the
// scheme of an address, the checks and decoding of a fetched image, the forced reachability.
#pragma once

#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "engine/web.h"

namespace engine::detail {

// Each transport defines these; web_image.cpp builds web_get_text, web_pump and the rest on them.
void transport_start(const std::shared_ptr<WebRequest>& request);
void transport_pump();
std::size_t transport_open_count();
std::vector<std::string> transport_open_urls();
// The setting "reachable": "0" or "1" force the answer; none for "auto" (the transport looks).
std::optional<bool> forced_reachability();

// Lower-case scheme of `url`, or empty when it has none.
std::string url_scheme(std::string_view url);
// Empty when `body` is a PNG or JPEG whose header reads and whose sides are within WebLimits; else why not.
// Cheap: the header only, so it runs before any decoding.
std::string check_image(const std::string& body);
// Decodes a checked body to RGBA; null with `error` set when the data is damaged.
std::shared_ptr<Texture> decode_image(const std::string& body, std::string& error);

} // namespace engine::detail
