// The font the browser build draws with: a file of the site, fetched after the first picture.
#pragma once

#include <string_view>

namespace platform {

// DejaVu Sans Bold cut at build time to the code points the game's texts use, kerning kept. The program knows it by
// its size and checksum (render::Font::bytes_made_from()): the site's first atlas, baked from it, brings the metrics
// and kerning of its letters, so the first picture needs none of the font's bytes.
std::string_view site_font_made_from();
// The SHA-256 of its file (64 hexadecimal digits; the file's name carries the first twelve): fetched bytes are used
// only when they are these.
std::string_view site_font_sha256();
// The name it is loaded under; the site's baked atlas is keyed by this name and the font's bytes.
inline constexpr const char* kEmbeddedFontName = "embedded DejaVu Sans Bold subset";

} // namespace platform
