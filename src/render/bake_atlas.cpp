// snackstack-bake-atlas: builds a font's distance-field atlas at build time and writes it as the record
// render::Font takes (load(..., baked)), so a first start shows text without building the atlas itself.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "render/font.h"
#include "render/font_check.h"

namespace {
// Turns one font and two options into an atlas record on disk. main parses the arguments, loads
// the font through render::Font, and writes what atlas_record() returns to OUT by way of a
// temporary name. How the font was loaded fixes the key at the head of the record, so path or
// NAME, and coverage, must match those of the later load for the record to be taken. Refusals go
// through fail, whose result becomes the exit status, so a build step can stop on it.
const char* kUsage =
    "usage: snackstack-bake-atlas FONT OUT [--coverage basic|full] [--name NAME]\n"
    "  Writes the atlas of the TrueType font FONT to OUT, keyed as Font::load(FONT) keys it (the file's path,\n"
    "  size and time). With --name the font is keyed by its bytes under NAME instead, as\n"
    "  Font::load_bytes(bytes, NAME) keys a font built into a program. Coverage: full (default) or basic.\n";

int fail(const std::string& why) {
    std::fprintf(stderr, "snackstack-bake-atlas: %s\n", why.c_str());
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string font_path, out_path, name;
    bool by_name = false;
    render::Font::Coverage coverage = render::Font::Coverage::Full;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::printf("%s", kUsage);
            return 0;
        }
        // Checked before either option reads args[++i], so the step to the value stays inside the
        // list.
        if ((a == "--coverage" || a == "--name") && i + 1 >= args.size()) return fail(a + " needs a value\n" + kUsage);
        if (a == "--coverage") {
            const std::string& c = args[++i];
            if (c == "full") coverage = render::Font::Coverage::Full;
            else if (c == "basic") coverage = render::Font::Coverage::Basic;
            else return fail("--coverage is basic or full, not '" + c + "'");
        } else if (a == "--name") {
            name = args[++i];
            // A flag of its own, since an empty NAME is still a request to key by bytes.
            by_name = true;
        } else if (font_path.empty()) {
            font_path = a;
        } else if (out_path.empty()) {
            out_path = a;
        } else {
            return fail("unexpected argument '" + a + "'\n" + kUsage);
        }
    }
    // FONT is filled before OUT, so an empty out_path covers both missing arguments.
    if (out_path.empty()) return fail(std::string("FONT and OUT are needed\n") + kUsage);

    render::Font font;
    std::string error;
    bool ok = false;
    if (by_name) {
        std::vector<unsigned char> bytes;
        if (!render::read_font_file(font_path, bytes, error)) return fail("cannot use font: " + error);
        ok = font.load_bytes(std::move(bytes), name, &error, coverage);
    } else {
        ok = font.load(font_path, &error, coverage);
    }
    if (!ok) return fail(error);
    const std::string record = font.atlas_record();
    // Written aside and renamed, so a build stopped half-way leaves no half record behind.
    const std::string tmp = out_path + ".part";
    {
        // The block ends the stream's life, which closes the file before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(record.data(), static_cast<std::streamsize>(record.size()));
        if (!out) return fail("cannot write '" + tmp + "'");
    }
    if (std::rename(tmp.c_str(), out_path.c_str()) != 0) return fail("cannot rename '" + tmp + "' to '" + out_path + "'");
    return 0;
}
