// The first font atlas as the site sends it, made a record again.
#include "platform/web/atlas_file.h"

#include <cstdint>

namespace platform {

namespace {
std::uint32_t u32_at(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}
} // namespace

std::string restore_atlas_file(std::string_view file) {
    constexpr std::size_t kHeader = 8;
    if (file.size() < kHeader) return {};
    const std::size_t texels_at = u32_at(file, 0), width = u32_at(file, 4);
    std::string r(file.substr(kHeader));
    // The rows run from texels_at to the record's 4-byte checksum.
    if (width == 0 || r.size() < 4 || r.size() - 4 < texels_at) return {};
    const std::size_t end = r.size() - 4;
    if ((end - texels_at) % width != 0) return {};
    // Through a pointer: the browser build runs this before the first frame, in the wasm's first, unoptimised
    // tier, where an element access through std::string is a call.
    auto* t = reinterpret_cast<unsigned char*>(r.data());
    for (std::size_t i = texels_at + width; i < end; ++i) t[i] = static_cast<unsigned char>(t[i] + t[i - width]);
    return r;
}

} // namespace platform
