// Build-time tool: writes the application icon as a PNG (make_icon SIZE OUT.png).
#include <cstdio>
#include <cstdlib>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#if __has_include(<stb/stb_image_write.h>)
#include <stb/stb_image_write.h>
#else
#include <stb_image_write.h>
#endif

#include "app/app_icon.h"

// Checks its two arguments, paints the icon in memory and writes it out, returning 2 for bad usage
// and 1 for a failed write.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon SIZE OUT.png\n");
        return 2;
    }
    int size = std::atoi(argv[1]);
    // atoi gives 0 for text without a leading number, so the lower bound rejects that too; "64px"
    // passes as 64.
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "make_icon: size must be 16 to 1024\n");
        return 2;
    }
    engine::SpriteImage img = app::make_app_icon(size);
    // The last argument is the row stride in bytes: 256 pixels of RGBA take 1024, without padding.
    if (!stbi_write_png(argv[2], img.width, img.height, 4, img.rgba.data(), img.width * 4)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
