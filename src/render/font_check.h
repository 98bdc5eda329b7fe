// Font files before the glyph reader sees them: read only a regular file of bounded size, and check its tables.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace render {

// Far above any real text font (DejaVu Sans is under 1 MB); a bigger "font" is something else.
inline constexpr std::size_t kMaxFontBytes = 8u << 20;

// Reads `path` whole when it is a regular file of at most kMaxFontBytes. Never blocks: a FIFO or a device
// (/dev/zero) is refused by what it is, not read. False with `error` set otherwise.
bool read_font_file(const std::string& path, std::vector<unsigned char>& out, std::string& error);

// The glyph reader trusts every offset and count in a font. This checks, against the bounds of the file and
// of each table, everything the reader follows for the calls the renderer makes: the table directory, head,
// hhea, maxp, hmtx, loca, every glyph outline (composite glyphs: no cycles, bounded depth and size), the
// Unicode character map it picks, kern and GPOS pair kerning. TrueType outlines only; no collections.
// Empty when the font may be handed to the reader; otherwise what is wrong.
std::string check_truetype(const unsigned char* data, std::size_t size);

} // namespace render
