// Text: DejaVu Sans read with stb_truetype into a distance-field atlas, and line layout at any size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace render {

class Font {
public:
    // Glyph metrics at the atlas size, in atlas pixels, y up from the baseline.
    struct Glyph {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // quad corners relative to the pen
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0; // atlas texture coordinates (v0 at the quad's top)
        float advance = 0;
        bool has_bitmap = false;
    };
    struct Line {
        std::string text;
        float width = 0; // pixels at the size asked for
    };

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The font file: the path found at build time, then the usual Debian places.
    static std::string find_default();
    // `wanted` when it is a regular file of at most 8 MB holding a font whose tables check out; otherwise
    // one warning line says why and the default search answers (empty `wanted` goes there directly).
    static std::string usable_or_default(const std::string& wanted);
    // The code points an atlas holds: printable ASCII with the common typographic marks, or that plus Latin-1.
    enum class Coverage { Basic, Full };
    static std::vector<std::uint32_t> codepoints(Coverage coverage);
    // Reads the file (a regular file of at most 8 MB) and builds the atlas; a font whose tables do not check
    // out is refused before the glyph reader sees it (the file of a `baked` record that fits is read only if a
    // letter outside the atlas is kerned). False with `error` set on failure. With a `cache_dir` the
    // atlas is kept there between runs (keyed by the font file's path, size and time and the atlas settings):
    // building the distance field is the slowest step of starting the game. `baked` is an atlas record made
    // at build time (atlas_record(), written by snackstack-bake-atlas): it is taken, before the cache, when
    // its key is this load's key; any other record (another font, other settings, damaged) is passed over.
    bool load(const std::string& path, std::string* error = nullptr, Coverage coverage = Coverage::Full,
              const std::string& cache_dir = "", std::string_view baked = {});
    // The same from a font file's bytes (a font built into the program): the key holds the bytes' size and
    // checksum where load() has the file's size and time; `path` names the font in messages and in the key.
    bool load_bytes(std::vector<unsigned char> data, const std::string& path, std::string* error = nullptr,
                    Coverage coverage = Coverage::Full, const std::string& cache_dir = "", std::string_view baked = {});
    // A font built into the program, its tables checked when the program was built (the build bakes its atlas
    // with load_bytes() from the same bytes, and stops if they do not check out): load_bytes() without checking
    // them again, which costs the browser's page several milliseconds before its first picture.
    bool load_built_in(std::vector<unsigned char> data, const std::string& path, std::string* error, Coverage coverage,
                       std::string_view baked);
    // The atlas alone, from a record baked from the font bytes `made_from` names (bytes_made_from()) under `path`,
    // before those bytes are at hand: the record brings the metrics and the kerning of its letters, so text lays out
    // as it would with the font. False, nothing loaded, when the record is not that one.
    bool load_baked(std::string_view baked, const std::string& path, std::string_view made_from, Coverage coverage);
    // How a font's bytes are named in an atlas's key: their size and checksum.
    static std::string bytes_made_from(const std::vector<unsigned char>& data);
    // Whether the last load took its atlas from the cache, or from the baked record.
    bool from_cache() const { return from_cache_; }
    bool from_baked() const { return from_baked_; }
    bool loaded() const { return !data_.empty() || atlas_only_; }
    Coverage coverage() const { return coverage_; }
    // The loaded atlas as one record (what the cache file holds): its key, metrics, glyphs, texels, checksum.
    std::string atlas_record() const;
    // Whether `record` is the atlas load(path, ..., coverage) would make: same key. Reads only the file's
    // size and time, so a caller can choose what to load before loading anything.
    static bool record_fits(std::string_view record, const std::string& path, Coverage coverage);

    // Whether the font file's bytes are held: after load() took the record baked from the file, only once a letter
    // outside the atlas was kerned (they are read then).
    bool holds_font_bytes() const;

    // Glyph of a code point; the replacement glyph (or '?') for what the atlas lacks.
    const Glyph& glyph(std::uint32_t codepoint) const;
    float kerning(std::uint32_t a, std::uint32_t b) const; // atlas pixels (the font's, or the record's table)

    float atlas_px() const { return atlas_px_; }
    float ascent() const { return ascent_; }   // atlas pixels above the baseline
    float descent() const { return descent_; } // atlas pixels below (positive)
    float line_height() const { return ascent_ + descent_ + line_gap_; }
    // Distance-field values change by this much per atlas pixel (0.5 is the outline).
    float sdf_per_pixel() const { return sdf_per_pixel_; }

    int atlas_width() const { return atlas_w_; }
    int atlas_height() const { return atlas_h_; }
    const std::vector<std::uint8_t>& atlas() const { return atlas_; } // one byte a texel, rows top first
    // Lets the texels go once a texture holds them: atlas() is empty after this; its size, the letters and the
    // layout stay.
    void drop_atlas_texels() { std::vector<std::uint8_t>().swap(atlas_); }

    float measure(std::string_view utf8, float px) const;
    // Breaks at spaces (and at explicit newlines) so that each line is at most `max_width` wide
    // where it can be; a word wider than that gets a line of its own.
    std::vector<Line> wrap(std::string_view utf8, float px, float max_width) const;

    static std::vector<std::uint32_t> decode_utf8(std::string_view s);

private:
    struct Impl;
    Impl* impl_ = nullptr;
    std::vector<unsigned char> data_;
    std::unordered_map<std::uint32_t, Glyph> glyphs_;
    Glyph fallback_;
    // Kerning of the atlas's letters in font units (key: first << 16 | second), for an atlas loaded without its font.
    std::unordered_map<std::uint32_t, std::int16_t> kern_;
    float kern_scale_ = 0;
    bool atlas_only_ = false;
    bool load_impl(std::vector<unsigned char> data, const std::string& path, std::string* error, Coverage coverage,
                   const std::string& cache_dir, std::string_view baked, bool key_from_file, bool checked = false);
    bool read_record(std::string_view bytes);
    bool read_bytes_later() const;
    void forget_font(); // the glyph reader's state of an earlier load
    void write_cache(const std::string& file) const;

    float atlas_px_ = 32.0f;
    bool from_cache_ = false, from_baked_ = false;
    Coverage coverage_ = Coverage::Full;
    std::string key_; // of the loaded atlas
    float ascent_ = 0, descent_ = 0, line_gap_ = 0;
    float sdf_per_pixel_ = 0;
    int atlas_w_ = 0, atlas_h_ = 0;
    std::vector<std::uint8_t> atlas_;
};

// The size a text is drawn at in a box of `box_w` x `box_h` pixels: `px` (at least 9), made smaller so that its
// widest wrapped line and all its lines fit. The renderer draws at it and the UI audit reads it. `lines`, when
// given, receives the text wrapped at the size returned.
float fitted_text_px(const Font& font, std::string_view utf8, float px, float box_w, float box_h,
                     std::vector<Font::Line>* lines = nullptr);

} // namespace render
