// The renderer's GL loader in the browser.
#pragma once

namespace platform {

// The WebGL 1 entry point named `name` (the renderer's, render::Gl), or null for any other name.
void* web_gl_proc(const char* name);

} // namespace platform
