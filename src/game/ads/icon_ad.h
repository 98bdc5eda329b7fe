// One promoted app of the cross-promotion feed, and the feed reader that cuts the body into entries.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/web.h"

namespace game {

class IconAd {
public:
    std::int32_t id = 0;
    std::string bundle_id;
    std::string image_url;
    bool active = false;
    std::string image_link;
    std::string hit_link;
    std::shared_ptr<const engine::Texture> myTexture;
    bool ready = false;
    int spriteRunTime = 0; // the icon's id in the sprite registry; 0 until the icon arrives
};

// The feed is a flat array of flat objects, read without a full parser: the body is cut at every '}',
// the last piece is dropped, each other piece loses its first character ('[' or ',') and gets its '}'
// back. Returns the first `max_entries` of those entry texts in feed order.
std::vector<std::string> feed_entries(std::string_view body, std::size_t max_entries = SIZE_MAX);
// How many entry texts the whole body holds (its '}' characters), read or not.
std::size_t feed_entry_count(std::string_view body);
// One entry text as a record; none (with a log line) when it is not a JSON object.
std::optional<IconAd> read_icon_ad(std::string_view entry);

} // namespace game
