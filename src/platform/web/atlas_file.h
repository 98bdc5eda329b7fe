// The site's file of the first font atlas: the record snackstack-bake-atlas wrote, its texel rows filtered so that
// gzip packs them tighter (a distance field changes little from one row to the next).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The file: where the record's texels start and the atlas's width (little-endian uint32 each), then the record with
// each texel row after the first stored as its difference from the row above (mod 256; embed_atlas.py writes it).
// The record back, or empty when the header does not fit the file. Render::Font checks the record itself.
std::string restore_atlas_file(std::string_view file);

} // namespace platform
