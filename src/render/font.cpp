// Font loading, the distance-field atlas and line breaking.
#include "render/font.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>
#include <unistd.h>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/safe_file.h"
#include "render/font_check.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#if __has_include(<stb/stb_truetype.h>)
#include <stb/stb_truetype.h>
#else
#include <stb_truetype.h>
#endif

#ifndef SNACK_FONT_PATH
// Turns a TrueType font into a distance-field atlas with glyph metrics, and lays out text from
// those numbers. load, load_bytes and load_built_in meet in load_impl, which tries a baked record,
// then the cache, and builds the atlas only when neither serves; load_baked works from a record
// with no font at all. atlas_record and read_record are the two ends of one binary layout and must
// change together. Metrics are kept in pixels at atlas_px_ and scaled on use, so one atlas serves
// any text size. Layout needs a load that succeeded.
#define SNACK_FONT_PATH ""
#endif

namespace render {

struct Font::Impl {
    stbtt_fontinfo info{};
    float scale = 1.0f;
    // A baked atlas taken for a font file (load()) reads the file's bytes only when a letter outside it is kerned.
    std::string later_path;
    std::once_flag later_once;
    std::vector<unsigned char> later_bytes;
    bool later_read = false;
};

Font::Font() : impl_(new Impl) {}
Font::~Font() { delete impl_; }

std::string Font::find_default() {
    const char* candidates[] = {
        SNACK_FONT_PATH,
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
        "/usr/local/share/fonts/DejaVuSans-Bold.ttf",
    };
    for (const char* c : candidates) {
        std::error_code ec;
        // The first hit wins, so the list is in order of preference. c[0] passes over an empty
        // candidate, and the error_code form makes a missing file a plain no instead of an
        // exception.
        if (c[0] && std::filesystem::is_regular_file(c, ec)) return c;
    }
    return {};
}

namespace {
// Pads each glyph so the distance field has room to fall off around the outline.
constexpr int kPadding = 4;
constexpr unsigned char kOnEdge = 128;
// 128 / 4 = 32 steps per atlas pixel: a texel falls from 128 on the outline to 0 at 4 pixels
// outside it, just where the padding ends.
constexpr float kDistScale = 128.0f / kPadding;
// The largest atlas record read_record accepts (4096 x 4096 texels, 4096 glyphs), with room for its key.
constexpr std::size_t kMaxCacheBytes = 4096u * 4096u + (1u << 20);
// The largest glyph bitmap at the atlas size, padding included; real glyphs are about 40.
constexpr int kMaxGlyphPx = 128;
// The browser's page has neither threads nor files: its build links neither the atlas cache nor the worker threads.
#ifdef __EMSCRIPTEN__
constexpr bool kThreadsAndFiles = false;
#else
constexpr bool kThreadsAndFiles = true;
#endif
} // namespace

// Basic gives 95 ASCII characters and 10 marks, 105 in all; Full adds 96 for 201. 0xFFFD is among
// the marks because the fallback glyph is looked up under it.
std::vector<std::uint32_t> Font::codepoints(Coverage coverage) {
    std::vector<std::uint32_t> cps;
    for (std::uint32_t c = 32; c < 127; ++c) cps.push_back(c);
    if (coverage == Coverage::Full)
        for (std::uint32_t c = 160; c < 256; ++c) cps.push_back(c);
    for (std::uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u, 0x20ACu, 0xFFFDu})
        cps.push_back(c);
    return cps;
}

namespace {
// Copies the value's bytes as they lie in memory, so T must be trivially copyable and a record has
// the byte order and struct layout of the machine that wrote it.
template <class T>
void put(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof(T));
}
// Takes the next value off the front of `in`. With too few bytes left it returns false and changes
// neither argument. memcpy is needed because values in a record are not aligned.
template <class T>
bool get(std::string_view& in, T& v) {
    if (in.size() < sizeof(T)) return false;
    std::memcpy(&v, in.data(), sizeof(T));
    in.remove_prefix(sizeof(T));
    return true;
}
} // namespace

namespace {
// What an atlas was made from and how. A file is known by its path, size and time (no need to read it);
// bytes by their size and checksum.
std::string atlas_key(const std::string& path, const std::string& made_from, float px, Font::Coverage coverage) {
    // Plain text at the head of the record, so a match is a comparison of leading bytes. A change
    // to the record layout or the drawing that none of these values shows needs a new number in
    // the first line, or old records would still match.
    return "snackstack-font-atlas 2\n" + path + "\n" + made_from + " " + std::to_string(px) + " " +
           std::to_string(kPadding) + " " + std::to_string(static_cast<int>(coverage)) + "\n";
}
std::string file_made_from(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    auto stamp = std::filesystem::last_write_time(path, ec).time_since_epoch().count();
    return std::to_string(size) + " " + std::to_string(static_cast<long long>(stamp));
}
// The most kerning pairs a record may hold (every pair of 1024 letters).
constexpr std::uint32_t kMaxKernPairs = 1u << 20;
// The first letter goes in the high half: 0x41 and 0x56 give 0x00410056. Both must be at most
// 0xFFFF, or two pairs could share a key.
std::uint32_t kern_key(std::uint32_t a, std::uint32_t b) { return a << 16 | b; }
} // namespace

// The result is compared byte for byte as part of a key, so a change of its format makes existing
// records keyed by bytes stop matching.
std::string Font::bytes_made_from(const std::vector<unsigned char>& data) {
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    return std::to_string(data.size()) + " crc" + std::to_string(engine::prefs_checksum(bytes));
}

bool Font::record_fits(std::string_view record, const std::string& path, Coverage coverage) {
    // The temporary Font only supplies the default atlas size, which is part of the key. Contents
    // and checksum are not looked at, so a damaged record can fit here and still be refused by
    // read_record.
    const std::string key = atlas_key(path, file_made_from(path), Font().atlas_px(), coverage);
    return record.size() > key.size() && record.compare(0, key.size(), key) == 0;
}

bool Font::read_record(std::string_view bytes) {
    if (bytes.size() < key_.size() + 8 || bytes.compare(0, key_.size(), key_) != 0) return false;
    std::uint32_t crc = 0;
    std::memcpy(&crc, bytes.data() + bytes.size() - 4, 4);
    if (crc != engine::prefs_checksum(bytes.substr(0, bytes.size() - 4))) return false;
    std::string_view v = bytes;
    v.remove_prefix(key_.size());
    v.remove_suffix(4);
    std::uint32_t count = 0;
    std::int32_t w = 0, h = 0;
    float ascent = 0, descent = 0, gap = 0;
    if (!get(v, ascent) || !get(v, descent) || !get(v, gap) || !get(v, count) || count > 4096) return false;
    std::unordered_map<std::uint32_t, Glyph> glyphs;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t cp = 0;
        Glyph g;
        if (!get(v, cp) || !get(v, g)) return false;
        glyphs[cp] = g;
    }
    std::unordered_map<std::uint32_t, std::int16_t> kern;
    float kern_scale = 0;
    std::uint32_t pairs = 0;
    if (!get(v, kern_scale) || !get(v, pairs) || pairs > kMaxKernPairs) return false;
    for (std::uint32_t i = 0; i < pairs; ++i) {
        std::uint16_t a = 0, b = 0;
        std::int16_t units = 0;
        if (!get(v, a) || !get(v, b) || !get(v, units)) return false;
        kern[kern_key(a, b)] = units;
    }
    if (!get(v, w) || !get(v, h) || w <= 0 || h <= 0 || w > 4096 || h > 4096 ||
        v.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        return false;
    ascent_ = ascent;
    descent_ = descent;
    line_gap_ = gap;
    atlas_w_ = w;
    atlas_h_ = h;
    // From bytes of the atlas's own type: one copy, not a byte at a time.
    const auto* texels = reinterpret_cast<const std::uint8_t*>(v.data());
    atlas_.assign(texels, texels + v.size());
    glyphs_ = std::move(glyphs);
    // With the font's own bytes at hand the kerning comes from them (kerning()): the record's table is not kept.
    if (!data_.empty()) kern.clear();
    kern_ = std::move(kern);
    kern_scale_ = kern_scale;
    auto it = glyphs_.find(0xFFFD);
    if (it == glyphs_.end()) it = glyphs_.find('?');
    fallback_ = it != glyphs_.end() ? it->second : Glyph{};
    return true;
}

std::string Font::atlas_record() const {
    if (!loaded()) return {};
    std::string out = key_;
    put(out, ascent_);
    put(out, descent_);
    put(out, line_gap_);
    put(out, static_cast<std::uint32_t>(glyphs_.size()));
    // In code point order, the padding bytes zero: the same font gives the same record, byte for byte.
    std::vector<std::uint32_t> cps;
    for (auto& [cp, g] : glyphs_) cps.push_back(cp);
    std::sort(cps.begin(), cps.end());
    for (std::uint32_t cp : cps) {
        const Glyph& g = glyphs_.at(cp);
        Glyph z;
        // Setting the members alone need not set the bytes between and after them, and put copies
        // the whole struct.
        std::memset(static_cast<void*>(&z), 0, sizeof z);
        z.x0 = g.x0, z.y0 = g.y0, z.x1 = g.x1, z.y1 = g.y1;
        z.u0 = g.u0, z.v0 = g.v0, z.u1 = g.u1, z.v1 = g.v1;
        z.advance = g.advance;
        z.has_bitmap = g.has_bitmap;
        put(out, cp);
        put(out, z);
    }
    // The kerning of every pair of its letters that has some, so the atlas lays text out without the font: from the
    // font when it is loaded, else as the record it came from had it.
    std::vector<std::pair<std::uint32_t, std::int16_t>> kern;
    float kern_scale = kern_scale_;
    if (!data_.empty()) {
        // kern_scale_ comes from a record. With the font at hand the pairs below are in that
        // font's units, so its own scale must go with them.
        kern_scale = impl_->scale;
        std::vector<std::pair<std::uint32_t, int>> letters; // code point, glyph index
        // A pair's key has 16 bits for each letter, so letters above 0xFFFF are left out. Glyph
        // indices are looked up once here, not per pair: 200 letters already make 40000 pairs.
        for (std::uint32_t cp : cps)
            if (cp <= 0xFFFF) letters.emplace_back(cp, stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp)));
        // Letters are in code point order, so the pairs come out sorted by key. The other branch
        // has to sort, since an unordered_map has no fixed order.
        for (auto [a, ga] : letters)
            for (auto [b, gb] : letters)
                // Kerning in font units is far inside 16 bits in any real font.
                if (const int k = stbtt_GetGlyphKernAdvance(&impl_->info, ga, gb); k != 0)
                    kern.emplace_back(kern_key(a, b), static_cast<std::int16_t>(std::clamp(k, -32768, 32767)));
    } else {
        kern.assign(kern_.begin(), kern_.end());
        std::sort(kern.begin(), kern.end());
    }
    put(out, kern_scale);
    put(out, static_cast<std::uint32_t>(kern.size()));
    for (auto [key, units] : kern) {
        put(out, static_cast<std::uint16_t>(key >> 16));
        put(out, static_cast<std::uint16_t>(key & 0xFFFF));
        put(out, units);
    }
    put(out, static_cast<std::int32_t>(atlas_w_));
    put(out, static_cast<std::int32_t>(atlas_h_));
    out.append(reinterpret_cast<const char*>(atlas_.data()), atlas_.size());
    // Covers all that was appended so far, the key included. It must stay last: read_record takes
    // the final 4 bytes as the checksum.
    put(out, engine::prefs_checksum(out));
    return out;
}

void Font::write_cache(const std::string& file) const {
    // A whole file or none, under a fresh name renamed over the old: never written through a planted link. A
    // cache need not reach the disk before the game goes on: a torn one fails its checksum and is made again.
    std::string error;
    // A failed write is only logged, because the atlas in memory is complete without it.
    if (!engine::safe_file::replace(file, atlas_record(), error, false))
        engine::Log::warning("font: could not write the atlas cache: " + error);
}

bool Font::load(const std::string& path, std::string* error, Coverage coverage, const std::string& cache_dir,
                std::string_view baked) {
    from_cache_ = from_baked_ = false;
    // The record baked from this very file (its path, size and time) brings the metrics and the kerning of its letters:
    // the file's bytes (most of a megabyte) are read only if a letter outside the atlas is kerned.
    if (!baked.empty() && record_fits(baked, path, coverage) &&
        load_baked(baked, path, file_made_from(path), coverage)) {
        impl_->later_path = path;
        return true;
    }
    std::vector<unsigned char> data;
    std::string why;
    if (!read_font_file(path, data, why)) {
        if (error) *error = "cannot use font: " + why;
        return false;
    }
    return load_impl(std::move(data), path, error, coverage, cache_dir, baked, true);
}

// Only the path is returned. The bytes read for the check are dropped, and a later load reads and
// checks the file again.
std::string Font::usable_or_default(const std::string& wanted) {
    if (wanted.empty()) return find_default();
    std::vector<unsigned char> data;
    std::string why;
    if (read_font_file(wanted, data, why)) {
        why = check_truetype(data.data(), data.size());
        if (why.empty()) return wanted;
        why = "'" + wanted + "' is not a usable TrueType font: " + why;
    }
    const std::string fallback = find_default();
    engine::Log::warning("font: " + why + "; using " + (fallback.empty() ? "no font (text is not drawn)" : fallback) +
                         " instead");
    return fallback;
}

bool Font::load_bytes(std::vector<unsigned char> data, const std::string& path, std::string* error, Coverage coverage,
                      const std::string& cache_dir, std::string_view baked) {
    return load_impl(std::move(data), path, error, coverage, cache_dir, baked, false);
}

// The empty cache_dir keeps this load away from the atlas cache, and the last argument skips
// check_truetype, so the bytes passed must have been through that check before.
bool Font::load_built_in(std::vector<unsigned char> data, const std::string& path, std::string* error, Coverage coverage,
                         std::string_view baked) {
    return load_impl(std::move(data), path, error, coverage, "", baked, false, true);
}

void Font::forget_font() {
    delete impl_;
    impl_ = new Impl;
}

bool Font::load_baked(std::string_view baked, const std::string& path, std::string_view made_from, Coverage coverage) {
    forget_font();
    from_cache_ = from_baked_ = atlas_only_ = false;
    data_.clear();
    key_ = atlas_key(path, std::string(made_from), atlas_px_, coverage);
    if (baked.empty() || !read_record(baked)) return false;
    coverage_ = coverage;
    sdf_per_pixel_ = kDistScale / 255.0f;
    from_baked_ = atlas_only_ = true;
    return true;
}

bool Font::load_impl(std::vector<unsigned char> data, const std::string& path, std::string* error, Coverage coverage,
                     const std::string& cache_dir, std::string_view baked, bool key_from_file, bool checked) {
    forget_font();
    from_cache_ = from_baked_ = atlas_only_ = false;
    // The glyph reader follows the font's offsets unchecked: it sees only a font whose tables were checked.
    if (std::string why = checked ? std::string() : check_truetype(data.data(), data.size()); !why.empty()) {
        if (error) *error = "'" + path + "' is not a usable TrueType font: " + why;
        return false;
    }
    // stb keeps pointers into the buffer it reads: it reads ours, once.
    data_ = std::move(data);
    if (!stbtt_InitFont(&impl_->info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0))) {
        data_.clear();
        if (error) *error = "'" + path + "' is not a font stb_truetype reads";
        return false;
    }
    impl_->scale = stbtt_ScaleForPixelHeight(&impl_->info, atlas_px_);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl_->info, &asc, &desc, &gap);
    ascent_ = static_cast<float>(asc) * impl_->scale;
    descent_ = static_cast<float>(-desc) * impl_->scale;
    line_gap_ = static_cast<float>(gap) * impl_->scale;
    sdf_per_pixel_ = kDistScale / 255.0f;

    coverage_ = coverage;
    key_ = atlas_key(path, key_from_file ? file_made_from(path) : bytes_made_from(data_), atlas_px_, coverage);
    if (!baked.empty() && read_record(baked)) {
        from_baked_ = true;
        return true;
    }
    std::string cache_file;
    if (kThreadsAndFiles && !cache_dir.empty()) {
        cache_file = cache_dir + "/font-" + std::to_string(engine::prefs_checksum(key_)) + ".atlas";
        std::string bytes, why;
        switch (engine::safe_file::read(cache_file, bytes, kMaxCacheBytes, why)) {
        case engine::safe_file::ReadResult::Missing: break;
        case engine::safe_file::ReadResult::Failed:
            // Made again below, and the new one renamed over whatever has the name.
            engine::Log::warning("font: atlas cache " + cache_file + " not used: " + why);
            break;
        case engine::safe_file::ReadResult::Ok:
            if (read_record(bytes)) {
                from_cache_ = true;
                return true;
            }
            break;
        }
    }

    struct Bitmap {
        std::uint32_t cp = 0;
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* pixels = nullptr;
    };
    std::vector<std::uint32_t> cps;
    for (std::uint32_t c : codepoints(coverage)) {
        // A map entry past the glyph count names no glyph: its metrics would be read from beyond the table.
        const int g = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(c));
        if (g <= 0 || g >= impl_->info.numGlyphs) continue;
        // A glyph far larger than the text size would not fit the atlas row (nor would its distance field be quick).
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&impl_->info, g, impl_->scale, impl_->scale, &x0, &y0, &x1, &y1);
        if (x1 - x0 + 2 * kPadding > kMaxGlyphPx || y1 - y0 + 2 * kPadding > kMaxGlyphPx) continue;
        cps.push_back(c);
    }
    // Distance fields are the slow part: glyphs are shared out over a few threads (stb only reads the font).
    std::vector<Bitmap> bitmaps(cps.size());
    const stbtt_fontinfo* info = &impl_->info;
    const float scale = impl_->scale;
    auto make = [&](std::size_t from, std::size_t step) {
        for (std::size_t i = from; i < cps.size(); i += step) {
            Bitmap& b = bitmaps[i];
            b.cp = cps[i];
            b.pixels = stbtt_GetCodepointSDF(info, scale, static_cast<int>(cps[i]), kPadding, kOnEdge, kDistScale, &b.w,
                                             &b.h, &b.xoff, &b.yoff);
        }
    };
    if constexpr (kThreadsAndFiles) {
        const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
        std::vector<std::future<void>> jobs;
        for (std::size_t k = 1; k < workers; ++k) jobs.push_back(std::async(std::launch::async, make, k, workers));
        make(0, workers);
        for (auto& j : jobs) j.get();
    } else {
        make(0, 1);
    }

    // Shelf packing, tallest first.
    std::vector<std::size_t> order(bitmaps.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return bitmaps[a].h > bitmaps[b].h; });
    atlas_w_ = 512;
    struct Place {
        int x = 0, y = 0;
    };
    std::vector<Place> places(bitmaps.size());
    int x = 1, y = 1, shelf = 0;
    for (std::size_t i : order) {
        const Bitmap& b = bitmaps[i];
        if (!b.pixels) continue;
        if (x + b.w + 1 > atlas_w_) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        places[i] = {x, y};
        x += b.w + 1;
        shelf = std::max(shelf, b.h);
    }
    atlas_h_ = 1;
    while (atlas_h_ < y + shelf + 1) atlas_h_ *= 2;
    atlas_.assign(static_cast<std::size_t>(atlas_w_) * atlas_h_, 0);
    glyphs_.clear();
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        const Bitmap& b = bitmaps[i];
        Glyph g;
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(b.cp), &adv, &lsb);
        g.advance = static_cast<float>(adv) * impl_->scale;
        if (b.pixels) {
            for (int r = 0; r < b.h; ++r)
                std::copy_n(b.pixels + r * b.w, b.w,
                            atlas_.begin() + static_cast<long>((places[i].y + r) * atlas_w_ + places[i].x));
            g.has_bitmap = true;
            g.x0 = static_cast<float>(b.xoff);
            g.x1 = static_cast<float>(b.xoff + b.w);
            g.y1 = static_cast<float>(-b.yoff); // stb's y grows downwards
            g.y0 = static_cast<float>(-b.yoff - b.h);
            g.u0 = static_cast<float>(places[i].x) / static_cast<float>(atlas_w_);
            g.u1 = static_cast<float>(places[i].x + b.w) / static_cast<float>(atlas_w_);
            g.v0 = static_cast<float>(places[i].y) / static_cast<float>(atlas_h_);
            g.v1 = static_cast<float>(places[i].y + b.h) / static_cast<float>(atlas_h_);
            stbtt_FreeSDF(b.pixels, nullptr);
        }
        glyphs_[b.cp] = g;
    }
    auto it = glyphs_.find(0xFFFD);
    if (it == glyphs_.end()) it = glyphs_.find('?');
    fallback_ = it != glyphs_.end() ? it->second : Glyph{};
    if (kThreadsAndFiles && !cache_file.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(cache_dir, ec);
        write_cache(cache_file);
    }
    return true;
}

// The reference points into glyphs_ or at fallback_, so it must not be kept across another load.
const Font::Glyph& Font::glyph(std::uint32_t cp) const {
    auto it = glyphs_.find(cp);
    return it != glyphs_.end() ? it->second : fallback_;
}

float Font::kerning(std::uint32_t a, std::uint32_t b) const {
    if (data_.empty()) {
        const bool in_atlas = glyphs_.count(a) && glyphs_.count(b);
        if (!in_atlas && !impl_->later_path.empty() && read_bytes_later())
            return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b))) *
                   impl_->scale;
        if (a > 0xFFFF || b > 0xFFFF) return 0.0f;
        auto it = kern_.find(kern_key(a, b));
        return it != kern_.end() ? static_cast<float>(it->second) * kern_scale_ : 0.0f;
    }
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b))) *
           impl_->scale;
}

bool Font::read_bytes_later() const {
    Impl& im = *impl_;
    std::call_once(im.later_once, [&] {
        std::string why;
        if (read_font_file(im.later_path, im.later_bytes, why)) why = check_truetype(im.later_bytes.data(), im.later_bytes.size());
        if (why.empty() && !stbtt_InitFont(&im.info, im.later_bytes.data(), stbtt_GetFontOffsetForIndex(im.later_bytes.data(), 0)))
            why = "stb_truetype does not read it";
        if (!why.empty()) {
            std::vector<unsigned char>().swap(im.later_bytes);
            engine::Log::warning("font: '" + im.later_path + "' cannot be read again (" + why +
                                 "): letters outside the atlas are not kerned");
            return;
        }
        im.scale = stbtt_ScaleForPixelHeight(&im.info, atlas_px_);
        im.later_read = true;
    });
    return im.later_read;
}

bool Font::holds_font_bytes() const { return !data_.empty() || impl_->later_read; }

// Does not fail on broken input: a byte that cannot start a sequence, or whose sequence is cut
// short or broken, gives one 0xFFFD, and decoding goes on at the next byte.
std::vector<std::uint32_t> Font::decode_utf8(std::string_view s) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        int len = 1;
        if (c < 0x80) cp = c;
        else if ((c >> 5) == 6) cp = c & 0x1F, len = 2;
        else if ((c >> 4) == 14) cp = c & 0x0F, len = 3;
        else if ((c >> 3) == 30) cp = c & 0x07, len = 4;
        else len = 0;
        // Tested before the loop below, which reads up to len - 1 bytes past i.
        if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc >> 6) != 2) ok = false;
            // Each following byte adds six bits: E2 82 AC goes through 0x2 and 0x82 to 0x20AC, the
            // euro sign.
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // Only the first byte of a broken sequence is skipped, so the bytes E2 41 42 give 0xFFFD
        // and then A and B, losing neither letter.
        i += ok ? static_cast<std::size_t>(len) : 1;
    }
    return out;
}

// Adds advances and the kerning between neighbours in atlas pixels and scales once at the end: 160
// at atlas size 32 become 80 at px 16. Line breaks mean nothing here; wrap passes single lines.
float Font::measure(std::string_view utf8, float px) const {
    auto cps = decode_utf8(utf8);
    float w = 0.0f;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        w += glyph(cps[i]).advance;
        if (i + 1 < cps.size()) w += kerning(cps[i], cps[i + 1]);
    }
    return w * px / atlas_px_;
}

std::vector<Font::Line> Font::wrap(std::string_view utf8, float px, float max_width) const {
    std::vector<Line> out;
    std::size_t start = 0;
    // With <=, a text that is empty or ends in a newline still gets its empty last line: "a\n"
    // gives two lines.
    while (start <= utf8.size()) {
        std::size_t nl = utf8.find('\n', start);
        std::string_view para = utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        std::string line;
        std::size_t p = 0;
        while (p <= para.size()) {
            std::size_t sp = para.find(' ', p);
            std::string_view word = para.substr(p, sp == std::string_view::npos ? std::string_view::npos : sp - p);
            // Two spaces in a row yield an empty word, which keeps the second space inside a line.
            // At the start of a line the empty word leaves `line` empty, so leading spaces drop
            // out.
            std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
            // The whole candidate is measured again, so kerning around the space counts. The test
            // for an empty line lets a word that is too wide stand alone instead of putting an
            // empty line before it.
            if (!line.empty() && measure(candidate, px) > max_width) {
                out.push_back({line, measure(line, px)});
                line = std::string(word);
            } else {
                line = candidate;
            }
            if (sp == std::string_view::npos) break;
            p = sp + 1;
        }
        out.push_back({line, measure(line, px)});
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

float fitted_text_px(const Font& font, std::string_view utf8, float px, float box_w, float box_h,
                     std::vector<Font::Line>* lines) {
    px = std::max(px, 9.0f);
    const float avail_w = std::max(box_w * 0.94f, 1.0f);
    std::vector<Font::Line> wrapped = font.wrap(utf8, px, avail_w);
    const float height = font.line_height() * px / font.atlas_px() * static_cast<float>(wrapped.size());
    float widest = 0.0f;
    for (const auto& l : wrapped) widest = std::max(widest, l.width);
    float k = 1.0f;
    // The smaller ratio decides. Text 376 wide for 188 gives 0.5 and 60 high for 45 gives 0.75, so
    // px 24 becomes 12.
    if (widest > avail_w) k = std::min(k, avail_w / widest);
    if (height > box_h && box_h > 0.0f) k = std::min(k, box_h / height);
    // The minimum of 9 wins over the fit, so text in a very small box may still run past it.
    const float fitted = k < 1.0f ? std::max(px * k, 9.0f) : px;
    // Line widths belong to the size they were measured at, and breaks can move at a smaller one,
    // so the first wrapping is handed on only when the size did not change.
    if (lines) *lines = fitted == px ? std::move(wrapped) : font.wrap(utf8, fitted, avail_w);
    return fitted;
}

} // namespace render
