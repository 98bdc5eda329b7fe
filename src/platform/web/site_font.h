// The font file the page fetches after its first picture, before the glyph reader sees it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Empty when `bytes` may go to the glyph reader: they are the file this build was made with (their SHA-256 is
// `sha256_hex`, the digest whose start the file's name carries) and their tables pass the checks the desktop
// runs on a font file (render::check_truetype). Otherwise what is wrong, to follow "the site's font file is
// ".
std::string site_font_refusal(const std::vector<unsigned char>& bytes, std::string_view sha256_hex);

} // namespace platform
