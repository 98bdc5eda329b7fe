// The feed reader: entry cutting and the record read through the engine's JSON record reader.
#include "game/ads/icon_ad.h"

#include "engine/json_record.h"
#include "engine/log.h"

namespace game {

// Turns the feed's text into entry strings that are parsed one at a time, so a broken entry costs
// only itself. For [{"id":1},{"id":2}] the pieces are {"id":1} and {"id":2}, and the final ] is
// left over.
std::vector<std::string> feed_entries(std::string_view body, std::size_t max_entries) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (auto close = body.find('}'); close != std::string_view::npos && out.size() < max_entries;
         close = body.find('}', from)) {
        std::string_view piece = body.substr(from, close - from);
        // Two closing braces in a row leave an empty piece, on which substr(1) would throw.
        out.emplace_back(piece.empty() ? piece : piece.substr(1));
        out.back() += '}';
        from = close + 1;
    }
    return out;
}

std::size_t feed_entry_count(std::string_view body) {
    std::size_t n = 0;
    for (char c : body) n += c == '}';
    return n;
}

std::optional<IconAd> read_icon_ad(std::string_view entry) {
    std::string error;
    auto record = engine::JsonRecord::parse(entry, &error);
    if (!record) {
        engine::Log::warning("promotion feed: skipped an entry that is not a JSON object (" + error + ")");
        return std::nullopt;
    }
    // The feed fills the six fields below; myTexture, ready and spriteRunTime keep their defaults
    // of null, false and 0.
    IconAd ad;
    record->read("id", ad.id);
    record->read("bundle_id", ad.bundle_id);
    record->read("image_url", ad.image_url);
    record->read("active", ad.active);
    record->read("image_link", ad.image_link);
    record->read("hit_link", ad.hit_link);
    return ad;
}

} // namespace game
