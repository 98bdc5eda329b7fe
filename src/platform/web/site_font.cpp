#include "platform/web/site_font.h"

#include "engine/sha256.h"
#include "render/font_check.h"

namespace platform {

std::string site_font_refusal(const std::vector<unsigned char>& bytes, std::string_view sha256_hex) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (engine::sha256_hex(text) != sha256_hex) return "not the one this build was made with";
    // The reader follows the font's offsets unchecked: even the build's own bytes pass the desktop's checks
    // first.
    if (std::string why = render::check_truetype(bytes.data(), bytes.size()); !why.empty())
        return "not a usable TrueType font (" + why + ")";
    return {};
}

} // namespace platform
