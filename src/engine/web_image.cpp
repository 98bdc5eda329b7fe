// The requests' entry points over the transport, address schemes, image checks and decoding with stb_image (PNG and JPEG only, from memory).
#include "engine/web_image.h"

#include "engine/settings.h"

#include <cctype>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include "engine/third_party.h"
// Builds the public request functions on a transport it does not contain: a new WebRequest goes to
// transport_start, and waiting on it polls done(). Image bodies pass through two steps that must
// run in order, check_image on the header and then decode_image on the pixels, because the size
// limit is enforced in the first alone.
SNACK_THIRD_PARTY_BEGIN
#include <stb/stb_image.h>
SNACK_THIRD_PARTY_END

namespace engine {

std::shared_ptr<WebRequest> web_get_text(std::string url, std::size_t cap) {
    auto r = std::make_shared<WebRequest>(WebRequest::Kind::Text, std::move(url), cap);
    detail::transport_start(r);
    return r;
}

std::shared_ptr<WebRequest> web_get_texture(std::string url) {
    // The cap is fixed here at 2 MiB, so a body's size fits the int that stb_image takes.
    auto r = std::make_shared<WebRequest>(WebRequest::Kind::Image, std::move(url), WebLimits::kImageCap);
    detail::transport_start(r);
    return r;
}

void web_pump() { detail::transport_pump(); }

std::size_t web_open_transfers() { return detail::transport_open_count(); }

std::vector<std::string> web_open_urls() { return detail::transport_open_urls(); }

detail::WaitAwaiter operator co_await(const std::shared_ptr<WebRequest>& request) {
    // The lambda holds its own copy of the handle: the request stays alive, and so is not
    // cancelled, even when the caller awaits a temporary.
    return wait_until([request] { return request->done(); });
}

} // namespace engine

namespace engine::detail {

std::optional<bool> forced_reachability() {
    const std::string forced = Settings::global().get("reachable", "auto");
    if (forced == "0") return false;
    if (forced == "1") return true;
    // Any text other than "0" or "1" counts as "auto".
    return std::nullopt;
}

namespace {
bool is_png(const std::string& b) {
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return b.size() >= 8 && std::memcmp(b.data(), sig, 8) == 0;
}

bool is_jpeg(const std::string& b) {
    // The casts matter where char is signed: a 0xFF byte would read as -1 and never equal 0xFF.
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
           static_cast<unsigned char>(b[2]) == 0xFF;
}
} // namespace

std::string url_scheme(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string s;
    for (char c : url.substr(0, colon)) {
        // isalnum and tolower are undefined for negative values, hence the unsigned char.
        auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
        s += static_cast<char>(std::tolower(u));
    }
    return s;
}

std::string check_image(const std::string& body) {
    if (!is_png(body) && !is_jpeg(body)) return "the image is neither PNG nor JPEG";
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(body.data()), static_cast<int>(body.size()), &w, &h,
                               &comp))
        return "the image header cannot be read";
    if (w <= 0 || h <= 0) return "the image has no pixels";
    if (w > WebLimits::kMaxImageSide || h > WebLimits::kMaxImageSide)
        return "icon too large: " + std::to_string(w) + "\u00d7" + std::to_string(h) + " (at most " +
               std::to_string(WebLimits::kMaxImageSide) + "\u00d7" + std::to_string(WebLimits::kMaxImageSide) + ")";
    return {};
}

std::shared_ptr<Texture> decode_image(const std::string& body, std::string& error) {
    int dw = 0, dh = 0, dc = 0;
    // The 4 asks for RGBA whatever the file holds; dc receives the file's own channel count and is
    // not used.
    stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(body.data()), static_cast<int>(body.size()),
                                        &dw, &dh, &dc, 4);
    if (!px) {
        const char* why = stbi_failure_reason();
        error = why ? why : "unknown";
        return nullptr;
    }
    auto img = std::make_shared<Texture>();
    img->width = dw;
    img->height = dh;
    // The pixels are copied before stb's buffer is freed: 512 x 512 takes 1,048,576 bytes.
    img->rgba.assign(px, px + static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh) * 4);
    stbi_image_free(px);
    return img;
}

} // namespace engine::detail
