// Asks the X server through the libX11 that SDL has already loaded: the game links no X library of its own.
#include "platform/sdl/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>

#include <cstring>

namespace platform {

namespace {

// Finds out whether a window manager runs on an SDL window's X screen, using Xlib functions looked
// up at run time and SDL's own display connection. x11_info first confirms that the window is on X
// and that the functions were found; the query then goes from the window to its root and reads one
// property there. None means the question could not be put.
struct X11Calls {
    Status (*get_geometry)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*) = nullptr;
    Atom (*intern_atom)(Display*, const char*, Bool) = nullptr;
    int (*get_window_property)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                               unsigned long*, unsigned char**) = nullptr;
    int (*free)(void*) = nullptr;
    bool ok() const { return get_geometry && intern_atom && get_window_property && free; }
};

const X11Calls& x11() {
    static const X11Calls calls = [] {
        X11Calls c;
        // Only the copy SDL opened: without it the window is not on X.
        void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!lib) return c;
        c.get_geometry = reinterpret_cast<decltype(c.get_geometry)>(dlsym(lib, "XGetGeometry"));
        c.intern_atom = reinterpret_cast<decltype(c.intern_atom)>(dlsym(lib, "XInternAtom"));
        c.get_window_property = reinterpret_cast<decltype(c.get_window_property)>(dlsym(lib, "XGetWindowProperty"));
        c.free = reinterpret_cast<decltype(c.free)>(dlsym(lib, "XFree"));
        return c;
    }();
    return calls;
}

// The subsystem test comes before x11(), whose lookup runs once and is kept: asked before SDL has
// loaded libX11, it would keep an empty table for good.
bool x11_info(SDL_Window* window, SDL_SysWMinfo& info) {
    if (!window) return false;
    // SDL checks this version against the struct's layout, so it is set before the call.
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 && x11().ok();
}

} // namespace

std::optional<bool> x11_window_manager_running(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!x11_info(window, info)) return std::nullopt;
    Display* d = info.info.x11.display;
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!x11().get_geometry(d, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth)) return std::nullopt;
    const Atom check = x11().intern_atom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return false; // no client ever named it: nothing manages windows here
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads at most one item. A missing property, or one of another type, still returns Success
    // but with a count of 0, hence the test on count.
    const bool found = x11().get_window_property(d, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                                 &data) == Success &&
                       data && count == 1;
    // Xlib can hand over a buffer even for an empty property.
    if (data) x11().free(data);
    return found;
}

} // namespace platform
