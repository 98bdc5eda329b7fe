// The site's file of the first font atlas: the record snackstack-bake-atlas wrote, laid out so that gzip packs it
// tighter (embed_atlas.py writes it).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The file: a header of ten little-endian uint32 (where the record's texels start, the atlas's width, the band the
// texels are held to [lo, hi], and two tables as offset, entry size and entry count), then the record, in which:
// - each texel is stored as its difference (mod 256) from the guess left + upper - upper-left held to [lo, hi]
//   (lo for a neighbour outside the atlas);
// - each table is stored a field byte at a time (the first byte of every entry, then the second...).
// The record back, or empty when the header does not fit the file. Render::Font checks the record itself.
std::string restore_atlas_file(std::string_view file);

} // namespace platform
