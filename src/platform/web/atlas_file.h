// The site's files of the first font atlas: the record snackstack-bake-atlas wrote, laid out so that gzip packs it
// tighter, without the texels of the letters the first picture does not show, which come in a second file
// (embed_atlas.py writes both).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FirstAtlas {
    std::string record; // empty when the file does not fit its header
    std::size_t texels_at = 0, width = 0;
    std::vector<std::uint32_t> later; // the letters whose texels are left out (drawn blank until they come)
};

// The file: a header of eleven little-endian uint32 (where the record's texels start, the atlas's width, the band the
// texels are held to [lo, hi], two tables as offset, entry size and entry count, and how many letters come later),
// those letters' code points (uint32 each), then the record, in which:
// - each texel is stored as its difference (mod 256) from the guess left + upper - upper-left held to [lo, hi]
//   (lo for a neighbour outside the atlas);
// - each table is stored a field byte at a time (the first byte of every entry, then the second...).
// The record back as it is in the file (its checksum covers it without the later letters). Render::Font checks the
// record itself.
FirstAtlas restore_atlas_file(std::string_view file);

// The whole record: the second file's texels put into the first's boxes, and the whole record's checksum. The second
// file: that checksum and the box count (uint32), each box's x, y, width and height in texels (uint16), then every
// box's texels row by row. Empty when the boxes do not fit the atlas or the file.
std::string complete_atlas(const FirstAtlas& first, std::string_view rest);

} // namespace platform
