// The renderer's GL entry points in the browser: the WebGL functions linked by name, not looked up at run time.
#include "platform/web/web_gl.h"

#include <GLES2/gl2.h>
// render/gl.h asks for no prototypes; its list of entry points is what this file needs of it.
#undef GL_GLES_PROTOTYPES
#include "render/gl.h"

#include <cstring>

namespace platform {

// emscripten's lookup by name keeps every GL function of its library in the page's script and in the wasm, where the
// renderer calls some fifty: only those are linked through this table.
void* web_gl_proc(const char* name) {
    struct Entry {
        const char* name;
        void* fn;
    };
    static const Entry kTable[] = {
#define SNACK_GL_ENTRY(type, fn) {"gl" #fn, reinterpret_cast<void*>(&gl##fn)},
        SNACK_GL_FUNCTIONS(SNACK_GL_ENTRY)
#undef SNACK_GL_ENTRY
        {"glGenerateMipmap", reinterpret_cast<void*>(&glGenerateMipmap)},
    };
    for (const Entry& e : kTable)
        if (std::strcmp(e.name, name) == 0) return e.fn;
    return nullptr;
}

} // namespace platform
