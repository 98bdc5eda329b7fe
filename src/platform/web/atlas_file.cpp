// The first font atlas as the site sends it, made a record again.
#include "platform/web/atlas_file.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

namespace {
// Rebuilds the font atlas record from the two files the site sends. restore_atlas_file() checks
// the header, puts the tables back in entry order and turns texel differences into texels;
// complete_atlas() later copies the remaining letters' boxes into a copy of that record and swaps
// in the final checksum. A size or offset that does not fit gives an empty result. The byte
// readers check no bounds, so each caller proves the range first.
std::uint32_t u32_at(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}
// The casts to unsigned char keep bytes of 128 and up from being sign-extended: F0 01 reads as
// 496.
std::size_t u16_at(std::string_view s, std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}
} // namespace

FirstAtlas restore_atlas_file(std::string_view file) {
    constexpr std::size_t kHeader = 44;
    if (file.size() < kHeader) return {};
    const std::size_t texels_at = u32_at(file, 0), width = u32_at(file, 4);
    const std::uint32_t lo = u32_at(file, 8), hi = u32_at(file, 12);
    const std::size_t later = u32_at(file, 40);
    // Dividing the space left, instead of multiplying `later` by 4, keeps a huge count from
    // wrapping past the check where size_t has 32 bits.
    if (later > (file.size() - kHeader) / 4) return {};
    FirstAtlas first;
    first.texels_at = texels_at;
    first.width = width;
    for (std::size_t i = 0; i < later; ++i) first.later.push_back(u32_at(file, kHeader + 4 * i));
    std::string& r = first.record;
    r.assign(file.substr(kHeader + 4 * later));
    // The texels run from texels_at to the record's 4-byte checksum, in whole rows; the tables lie before them.
    if (width == 0 || lo > hi || hi > 255 || r.size() < 4 || r.size() - 4 < texels_at) return {};
    const std::size_t end = r.size() - 4;
    if ((end - texels_at) % width != 0) return {};
    // Through pointers: the browser build runs this before the first frame, in the wasm's first, unoptimised tier,
    // where an element access through std::string is a call.
    auto* t = reinterpret_cast<unsigned char*>(r.data());
    for (std::size_t k = 0; k < 2; ++k) {
        const std::size_t at = u32_at(file, 16 + 12 * k), stride = u32_at(file, 20 + 12 * k),
                          count = u32_at(file, 24 + 12 * k);
        // The division comes first, so stride * count cannot overflow and the subtraction cannot
        // go below zero. Each table thus ends before the texels.
        if (stride == 0 || count > texels_at / stride || at > texels_at - stride * count) return {};
        // The entries are written over the bytes they are read from, hence the copy. With stride 2
        // and count 3, a0 a1 a2 b0 b1 b2 becomes a0 b0 a1 b1 a2 b2.
        std::vector<unsigned char> fields(t + at, t + at + stride * count);
        const unsigned char* f = fields.data();
        for (std::size_t j = 0; j < stride; ++j)
            for (std::size_t i = 0; i < count; ++i) t[at + i * stride + j] = f[j * count + i];
    }
    // Decoding works in place from top to bottom and left to right, because each guess needs
    // neighbours that are already decoded.
    unsigned char* row = t + texels_at;
    const int low = static_cast<int>(lo), high = static_cast<int>(hi);
    for (std::size_t y = 0; y * width < end - texels_at; ++y, row += width) {
        const unsigned char* up = y ? row - width : nullptr;
        int left = low, up_left = low;
        for (std::size_t x = 0; x < width; ++x) {
            const int above = up ? up[x] : low;
            int guess = left + above - up_left;
            guess = guess < low ? low : (guess > high ? high : guess);
            // The cast wraps modulo 256. With left 180, above 190, upper-left 150 and hi 200, the
            // guess 220 is held to 200, and a stored 251 gives 451 - 256 = 195.
            row[x] = static_cast<unsigned char>(row[x] + guess);
            left = row[x];
            up_left = above;
        }
    }
    return first;
}

std::string complete_atlas(const FirstAtlas& first, std::string_view rest) {
    const std::string& r = first.record;
    // An empty record from a failed restore stops here, as the record must hold at least its 4
    // checksum bytes after texels_at.
    if (r.size() < first.texels_at + 4 || first.width == 0 || rest.size() < 8) return {};
    const std::size_t rows = (r.size() - 4 - first.texels_at) / first.width, boxes = u32_at(rest, 4);
    if (boxes > (rest.size() - 8) / 8) return {};
    std::string whole = r;
    std::size_t from = 8 + 8 * boxes;
    for (std::size_t b = 0; b < boxes; ++b) {
        const std::size_t at = 8 + 8 * b, x = u16_at(rest, at), y = u16_at(rest, at + 2), w = u16_at(rest, at + 4),
                          h = u16_at(rest, at + 6);
        // Each box must lie inside the atlas and have all its texels left in `rest`, so the copy
        // below replaces equal lengths and never reaches the checksum.
        if (x + w > first.width || y + h > rows || w * h > rest.size() - from) return {};
        for (std::size_t row = y; row < y + h; ++row, from += w)
            whole.replace(first.texels_at + row * first.width + x, w, rest.substr(from, w));
    }
    // Leftover bytes mean the boxes and the file disagree, so the result is refused.
    if (from != rest.size()) return {};
    whole.replace(whole.size() - 4, 4, rest.substr(0, 4));
    return whole;
}

} // namespace platform
