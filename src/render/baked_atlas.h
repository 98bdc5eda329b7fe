// The font atlas record baked into the program at build time (snackstack-bake-atlas): empty when the build
// had no font to bake. Font::load takes it when it was made from the very font file being loaded.
#pragma once

#include <string_view>

namespace render {
std::string_view baked_atlas();
} // namespace render
