// Fuzz target of the font table checks: whatever passes them is walked by the glyph reader as the renderer
// uses it (character map, metrics, outlines, bitmap boxes, kerning), which must stay inside the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/font_check.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include "engine/third_party.h"
SNACK_THIRD_PARTY_BEGIN
#include <stb/stb_truetype.h>
SNACK_THIRD_PARTY_END

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so a read past the end is a read past the allocation.
    std::vector<unsigned char> font(data, data + size);
    if (!render::check_truetype(font.data(), font.size()).empty()) return 0;
    stbtt_fontinfo info{};
    if (!stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0))) return 0;
    const float scale = stbtt_ScaleForPixelHeight(&info, 32.0f);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    std::vector<int> glyphs;
    for (int cp : {0, 32, 65, 97, 0xE9, 0x20AC, 0xFFFD, 0x1F354, 0x10FFFF}) glyphs.push_back(stbtt_FindGlyphIndex(&info, cp));
    for (int g = 0; g < info.numGlyphs && g < 64; ++g) glyphs.push_back(g);
    for (int g : glyphs) {
        if (g < 0 || g >= info.numGlyphs) continue;
        int adv = 0, lsb = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphHMetrics(&info, g, &adv, &lsb);
        stbtt_GetGlyphBitmapBox(&info, g, scale, scale, &x0, &y0, &x1, &y1);
        stbtt_vertex* v = nullptr;
        const int n = stbtt_GetGlyphShape(&info, g, &v);
        if (n < 0) std::abort();
        stbtt_FreeShape(&info, v);
        for (int h : glyphs) (void)stbtt_GetGlyphKernAdvance(&info, g, h);
    }
    for (int a : {65, 86, 84, 0xE9})
        for (int b : {65, 86, 97, 0x4E2D}) (void)stbtt_GetCodepointKernAdvance(&info, a, b);
    return 0;
}
