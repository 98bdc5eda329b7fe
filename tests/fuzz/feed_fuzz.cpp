// Fuzz target of the promotion feed reader: any body is cut into entries and each is read, without a crash or a throw.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/log.h"
#include "game/ads/icon_ad.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::set_stderr_enabled(false); // every malformed entry logs a line
        return true;
    }();
    (void)quiet;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto entries = game::feed_entries(body);
    std::size_t closes = 0;
    for (char c : body) closes += c == '}';
    // What the reader promises: one entry per '}', each closed again; a limit keeps the first ones.
    if (entries.size() != closes || game::feed_entry_count(body) != closes) std::abort();
    const auto first = game::feed_entries(body, 3);
    if (first.size() != std::min<std::size_t>(closes, 3) || !std::equal(first.begin(), first.end(), entries.begin()))
        std::abort();
    for (const auto& e : entries) {
        if (e.empty() || e.back() != '}') std::abort();
        if (auto ad = game::read_icon_ad(e)) {
            if (ad->ready || ad->spriteRunTime != 0 || ad->myTexture) std::abort(); // run-time fields stay unset
        }
    }
    return 0;
}
