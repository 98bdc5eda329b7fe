// Entry point loading.
#include "render/gl.h"

namespace render {

// Fills the function table by asking the loader for each listed name, and stops at the first one
// it cannot find. Entries before that one stay set, so the table is usable only after true.
bool Gl::load(GlLoader loader, bool es_context, std::string* error) {
    es = es_context;
#define SNACK_GL_LOAD(type, name)                                                                                  \
    name = reinterpret_cast<type>(loader("gl" #name));                                                            \
    if (!name) {                                                                                                   \
        if (error) *error = "missing GL entry point gl" #name;                                                     \
        return false;                                                                                              \
    }
    SNACK_GL_FUNCTIONS(SNACK_GL_LOAD)
#undef SNACK_GL_LOAD
    GenerateMipmap = reinterpret_cast<PFNGLGENERATEMIPMAPPROC>(loader("glGenerateMipmap"));
    // Falls back to the extension's name; if both are missing the pointer stays null and loading
    // still succeeds.
    if (!GenerateMipmap) GenerateMipmap = reinterpret_cast<PFNGLGENERATEMIPMAPPROC>(loader("glGenerateMipmapEXT"));
    return true;
}

} // namespace render
