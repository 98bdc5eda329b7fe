// The font the browser build draws with, built into the program (the build has no file system).
#pragma once

#include <vector>

namespace platform {

// DejaVu Sans Bold cut at build time to the code points the game's texts use, kerning kept.
std::vector<unsigned char> embedded_font();
// The name it is loaded under; the site's baked atlas is keyed by this name and the font's bytes.
inline constexpr const char* kEmbeddedFontName = "embedded DejaVu Sans Bold subset";

} // namespace platform
