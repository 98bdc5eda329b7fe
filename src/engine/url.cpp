// URL encoding and the checked URL opener.
#include "engine/url.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings.h"

namespace engine {

std::string percent_encode(std::string_view value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool open_url(std::string_view url) {
    auto colon = url.find(':');
    std::string scheme(url.substr(0, colon == std::string_view::npos ? 0 : colon));
    for (auto& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    bool ok = scheme == "http" || scheme == "https" || scheme == "market";
    for (unsigned char c : url) ok = ok && c > 0x20 && c != 0x7f; // no spaces or control characters
    if (!ok) {
        Log::warning("refused to open a URL that is not http, https or market: " + std::string(url.substr(0, 80)));
        return false;
    }
    Engine::current().platform().open_url(url);
    return true;
}

std::string app_id() { return Settings::global().get("app_id", "io.snackstack.game"); }

} // namespace engine
