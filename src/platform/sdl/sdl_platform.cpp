// SDL2 window, context, event translation and audio device of the desktop backend.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/audio.h"
#include "engine/log.h"
#include "platform/sdl/url_opener.h"
#include "platform/sdl/x11_window.h"

namespace platform {
using engine::InputEvent;
using engine::Log;

namespace {
// The window is kept as a void pointer, and this gives SDL its own type back.
SDL_Window* win(void* w) { return static_cast<SDL_Window*>(w); }
} // namespace

SdlPlatform::SdlPlatform() = default;

SdlPlatform::~SdlPlatform() {
    // Audio goes first: its callback runs on SDL's audio thread and reads this object's members.
    stop_audio();
    close();
}

bool SdlPlatform::start_video(std::string* error) {
    // A second call does nothing, so video may be started ahead of open(), which calls this
    // itself.
    if (video_) return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as not set. This only picks the words of the errors;
    // SDL is tried either way.
    const bool none = (!display || !*display) && (!wayland || !*wayland);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string(none ? "no display (DISPLAY and WAYLAND_DISPLAY are not set): " : "cannot start video: ") + SDL_GetError();
        return false;
    }
    // Without a display SDL falls back on a driver that shows nothing: the game would play on, unseen, for ever.
    // Only a driver asked for by name (SDL_VIDEODRIVER=offscreen) may do that.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool unseen = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                                   std::strcmp(driver, "evdev") == 0);
    if (unseen && !(asked && *asked)) {
        // Gives back what was started above. video_ is still false, so close() does not quit it
        // again and a later call tries afresh.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (error)
            *error = std::string("no display: ") + (none ? "DISPLAY and WAYLAND_DISPLAY are not set" : "no window system answered") +
                     " (only the '" + driver + "' video driver started, which shows nothing)";
        return false;
    }
    video_ = true;
    return true;
}

bool SdlPlatform::open(const WindowOptions& o, std::string* error) {
    if (!start_video(error)) return false;
    // now() counts from this tick and divides by this frequency, so both are set before anything
    // can ask the time.
    clock_start_ = SDL_GetPerformanceCounter();
    clock_freq_ = static_cast<double>(SDL_GetPerformanceFrequency());
    // Touch and mouse stay apart: touches arrive as finger events, the mouse as the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

    std::string last_error;
    // A plain context first: an ES one, else desktop GL 2.1.
    const bool try_es = o.api != WindowOptions::Api::Desktop, try_desktop = o.api != WindowOptions::Api::Es;
    // ES is tried unless desktop GL was asked for, and desktop GL unless ES was. If both fail,
    // last_error holds the reason of the later attempt.
    if (!(try_es && create(o, true, 0, last_error)) && !(try_desktop && create(o, false, 0, last_error))) {
        if (error) *error = "no OpenGL ES 2.0 or OpenGL 2.1 context: " + last_error;
        return false;
    }
    if (o.msaa > 1) {
        // The renderer's name can only be asked of a live context, which is why a plain one is
        // made before multisampling is decided. Creating it also made it current.
        auto get_string = reinterpret_cast<const unsigned char* (*)(unsigned)>(SDL_GL_GetProcAddress("glGetString"));
        const char* name = get_string ? reinterpret_cast<const char*>(get_string(0x1F01 /* GL_RENDERER */)) : nullptr;
        std::string renderer = name ? name : "";
        const bool software = renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos ||
                              renderer.find("swrast") != std::string::npos || renderer.find("SwiftShader") != std::string::npos;
        // A software renderer would pay for every extra sample on the processor, so it keeps the
        // plain context unless the options insist.
        if (!software || o.msaa_on_software) {
            const bool es = es_;
            // The sample count is part of the pixel format a window is created with, so the window
            // has to be made again along with its context.
            destroy_window();
            // The API that just worked is kept. If the samples are refused, a plain context is
            // made once more, and only the failure of both ends in an error.
            if (!create(o, es, o.msaa, last_error) && !create(o, es, 0, last_error)) {
                if (error) *error = "the context could not be made again: " + last_error;
                return false;
            }
        }
    }
    if (!o.hidden) SDL_ShowWindow(win(window_));
    // A full screen is the window manager's to make: without one the window keeps the size it was made with,
    // while SDL reports the screen's, and the game would lay out for a window it does not have. Then the window
    // is made to cover the screen itself (nothing draws a frame around it here), and is the size SDL says.
    if (o.fullscreen && x11_window_manager_running(win(window_)) == false) {
        // Starts as the asked size, which remains if SDL cannot tell the display's bounds. A
        // window index of -1, SDL's answer on failure, becomes display 0.
        SDL_Rect screen{0, 0, o.width, o.height};
        SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(win(window_))), &screen);
        // Full screen is left first, since a position and size set on a full-screen window would
        // not take effect at once.
        SDL_SetWindowFullscreen(win(window_), 0);
        SDL_SetWindowPosition(win(window_), screen.x, screen.y);
        SDL_SetWindowSize(win(window_), screen.w, screen.h);
        Log::warning("window: no window manager to make it full screen; the window covers the screen itself (" +
                     std::to_string(screen.w) + "x" + std::to_string(screen.h) + ")");
    }
    SDL_GL_MakeCurrent(win(window_), static_cast<SDL_GLContext>(context_));
    SDL_GL_SetSwapInterval(1); // vsync where there is one; the loop caps the rate itself as well
    SDL_SetWindowMinimumSize(win(window_), 240, 240);
    // Last, when the window has its settled size: the pointer conversions depend on these numbers
    // before any resize event arrives.
    refresh_size();
    return true;
}

// One attempt at a window with its context. The members are written only on success; a failure
// leaves them alone and destroys what it made. An earlier window must be gone first, or its
// handles would be overwritten.
bool SdlPlatform::create(const WindowOptions& o, bool es, int msaa, std::string& error) {
    // Attributes are global to SDL, so those of an earlier attempt are cleared before this one
    // sets its own.
    SDL_GL_ResetAttributes();
    // ES asks for version 2.0; desktop GL asks for 2.1 with no profile named, as profiles came
    // with later versions.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, msaa > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, msaa > 1 ? msaa : 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= SDL_WINDOW_HIDDEN; // shown once the context is settled
    SDL_Window* w = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!w) {
        error = SDL_GetError();
        return false;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        // The reason is copied before the window is destroyed, since that call could replace SDL's
        // error text.
        error = SDL_GetError();
        SDL_DestroyWindow(w);
        return false;
    }
    window_ = w;
    context_ = ctx;
    es_ = es;
    // The count that was asked for, not one read back from the driver; 0 and 1 both mean no
    // multisampling.
    samples_ = msaa > 1 ? msaa : 0;
    return true;
}

void SdlPlatform::destroy_window() {
    // The context goes before the window it was made for. The null pointers afterwards make a
    // second call do nothing.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(win(window_));
    context_ = window_ = nullptr;
}

void SdlPlatform::close() {
    destroy_window();
    // Each subsystem is quit only if this object started it. Resetting the flags makes a repeated
    // close() harmless and lets video and pads be started again.
    if (pads_running_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    pads_running_ = pads_started_ = false;
    pads_.clear();
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    video_ = false;
}

double SdlPlatform::now() {
    // The ticks are subtracted as whole numbers and converted afterwards, so a large counter value
    // costs no precision.
    return static_cast<double>(SDL_GetPerformanceCounter() - clock_start_) / clock_freq_;
}

void SdlPlatform::poll_events(std::vector<InputEvent>& out) {
    // Hands over what pump() has queued, in order of arrival, after whatever the caller's list
    // already holds. The queue is then emptied, so each event is delivered once.
    out.insert(out.end(), queued_.begin(), queued_.end());
    queued_.clear();
}

void SdlPlatform::refresh_size() {
    if (!window_) return;
    int w = 0, h = 0, dw = 0, dh = 0;
    // Window units and pixels differ on a high-density screen: a window of 400x300 may have a
    // drawable of 800x600. Mouse positions come in the first, drawing uses the second.
    SDL_GetWindowSize(win(window_), &w, &h);
    SDL_GL_GetDrawableSize(win(window_), &dw, &dh);
    window_size_ = {w, h};
    drawable_ = {dw, dh};
}

float SdlPlatform::pixel_ratio() const {
    // Before the window has a size the ratio is 1, which avoids a division by zero.
    return window_size_.x > 0 ? static_cast<float>(drawable_.x) / static_cast<float>(window_size_.x) : 1.0f;
}

engine::Vec2 SdlPlatform::to_pixels(float x, float y) const {
    // Pixel centres: the pixel under the cursor is the one the game thinks it is over.
    float rx = window_size_.x > 0 ? static_cast<float>(drawable_.x) / static_cast<float>(window_size_.x) : 1.0f;
    float ry = window_size_.y > 0 ? static_cast<float>(drawable_.y) / static_cast<float>(window_size_.y) : 1.0f;
    // SDL counts y down from the top, the game up from the bottom. With a 400x300 window and an
    // 800x600 drawable, the mouse at (0, 0) becomes (1, 599).
    return {(x + 0.5f) * rx, static_cast<float>(drawable_.y) - (y + 0.5f) * ry};
}

namespace {
std::optional<engine::Key> key_of(SDL_Keycode sym) {
    using engine::Key;
    // Relies on the digits standing in a row in engine::Key, as they do in SDL's codes.
    if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Digit0) + (sym - SDLK_0));
    // Keypad 3 is two past keypad 1 and so gives Digit3. SDL places keypad 0 after 9, so it has
    // its own case below.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return static_cast<Key>(static_cast<int>(Key::Digit1) + (sym - SDLK_KP_1));
    switch (sym) {
    case SDLK_ESCAPE:
    // The system's back key, as on a phone, acts as Escape.
    case SDLK_AC_BACK: return Key::Escape;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_SPACE: return Key::Space;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return Key::Shift;
    case SDLK_u: return Key::U;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_h: return Key::H;
    case SDLK_r: return Key::R;
    case SDLK_KP_0: return Key::Digit0;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return Key::Dash;
    // Keys without a meaning here give none, and pump() drops them without reporting input.
    default: return std::nullopt;
    }
}

std::optional<engine::PadButton> pad_button_of(std::uint8_t b) {
    using engine::PadButton;
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::Right;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
    // Other buttons, such as the stick presses, are dropped by pump() in the same way.
    default: return std::nullopt;
    }
}
} // namespace

void SdlPlatform::start_pads() {
    if (pads_started_) return;
    // Marks the attempt, not its success: after a failure the pads are not tried again until
    // close() resets it. pads_running_ records whether there is a subsystem to quit.
    pads_started_ = true;
    // Pads plugged in already arrive as "added" events in the next pumps.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) pads_running_ = true;
}

// Waits up to `timeout` seconds for a first event, then takes all that are waiting. Pointer and
// key events go to queued_ for poll_events(); the result says whether input came or a redraw is
// due, while quitting, focus and minimizing stay in members.
PumpResult SdlPlatform::pump(double timeout) {
    PumpResult r;

    SDL_Event e;
    // Rounded up, so a wait of 0.0004 s becomes 1 ms; rounded down it would be 0 and the caller's
    // loop would spin. A negative timeout only polls.
    int wait_ms = static_cast<int>(std::ceil(std::max(0.0, timeout) * 1000.0));
    bool have = wait_ms > 0 ? SDL_WaitEventTimeout(&e, wait_ms) != 0 : SDL_PollEvent(&e) != 0;
    while (have) {
        switch (e.type) {
        case SDL_QUIT:
        // Only a flag is set; the events still waiting are handled before pump() returns.
        case SDL_APP_TERMINATING: quit_ = true; break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            minimized_ = true;
            // An app in the background may be ended without further notice, so the flush is asked
            // for now and kept until take_flush_request() collects it.
            flush_request_ = true;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            minimized_ = false;
            r.redraw = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            // One resize can send both events; reading the size twice does no harm.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
                refresh_size();
                r.redraw = true;
                break;
            // The contents of the window were lost, with its size unchanged, so drawing again is
            // enough.
            case SDL_WINDOWEVENT_EXPOSED: r.redraw = true; break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // A window without focus may still be in view, so minimized_ is left alone.
                focused_ = false;
                flush_request_ = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                focused_ = true;
                r.redraw = true;
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                minimized_ = true;
                flush_request_ = true;
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SHOWN:
                minimized_ = false;
                // Maximizing or restoring can change the size, so it is read again before the
                // redraw.
                refresh_size();
                r.redraw = true;
                break;
            case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
            default: break;
            }
            // The breaks above leave only the inner switch; this one ends the window event.
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // A mouse event SDL made from a touch is skipped, because the finger events already
            // carry that touch and it would count twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // Pointer 0 is the mouse. A pointer event has no key, so Escape merely fills the
            // field; go by the type before reading it.
            queued_.push_back({e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp, 0,
                               to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), engine::Key::Escape});
            r.input = true;
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // Moves are queued with or without a button held.
            queued_.push_back({InputEvent::Type::PointerMove, 0,
                               to_pixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), engine::Key::Escape});
            r.input = true;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            InputEvent::Type t = e.type == SDL_FINGERDOWN ? InputEvent::Type::PointerDown
                                 : e.type == SDL_FINGERUP ? InputEvent::Type::PointerUp
                                                          : InputEvent::Type::PointerMove;
            // Fingers get ids from 1 up; 0 is the mouse.
            int id = 1 + static_cast<int>(static_cast<std::uint64_t>(e.tfinger.fingerId) % 1000003u);
            // SDL gives a finger's place as a fraction of the window, so it is scaled by the
            // drawable directly, without to_pixels(). At (0.25, 0.25) on 800x600 it lands on (200,
            // 450), y counted from the bottom.
            engine::Vec2 p(e.tfinger.x * static_cast<float>(drawable_.x), (1.0f - e.tfinger.y) * static_cast<float>(drawable_.y));
            queued_.push_back({t, id, p, engine::Key::Escape});
            r.input = true;
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is dropped: a held key gives one down and, later, one up.
            if (e.key.repeat) break;
            if (auto key = key_of(e.key.keysym.sym)) {
                queued_.push_back({e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp, 0, {}, *key});
                r.input = true;
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // In this event `which` is a device index, good for opening; in the other pad events
            // it is the instance id, by which pads_ is keyed.
            if (SDL_IsGameController(e.cdevice.which)) SDL_GameControllerOpen(e.cdevice.which); // closed with the subsystem
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = pads_.find(e.cdevice.which);
            if (it != pads_.end()) {
                // Done before the entry is erased, because the entry holds the pad's state, and
                // what it queues must still reach the game after the pad is gone.
                it->second.release_all(queued_);
                pads_.erase(it);
                r.input = true;
            }
            // Outside the test above: a pad that was opened but never used has no entry in pads_,
            // yet has a handle to close.
            if (SDL_GameController* c = SDL_GameControllerFromInstanceID(e.cdevice.which)) SDL_GameControllerClose(c);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto b = pad_button_of(e.cbutton.button)) {
                // The first event of a pad creates its entry. Each pad keeps its own state, so two
                // pads do not mix.
                pads_[e.cbutton.which].button(*b, e.type == SDL_CONTROLLERBUTTONDOWN, queued_);
                r.input = true;
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                // The raw range is -32768 to 32767, so the lowest value would give slightly less
                // than -1 without the clamp.
                const float v = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
                pads_[e.caxis.which].axis(e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? engine::PadAxis::LeftX : engine::PadAxis::LeftY,
                                          v, queued_);
                r.input = true;
            }
            break;
        default: break;
        }
        // Only the first event is waited for; the rest are polled, so the call ends as soon as
        // none is left.
        have = SDL_PollEvent(&e) != 0;
    }
    return r;
}

bool SdlPlatform::take_flush_request() {
    bool f = flush_request_;
    // Reading clears the request, so several causes since the last call lead to one flush.
    flush_request_ = false;
    return f;
}

void SdlPlatform::swap() {
    if (window_) SDL_GL_SwapWindow(win(window_));
}

// Names are looked up when the loader is called, so it is for use after open() has made the
// context.
SdlPlatform::GlLoader SdlPlatform::gl_loader() { return [](const char* name) { return SDL_GL_GetProcAddress(name); }; }

std::string SdlPlatform::gl_description() const {
    std::string s = es_ ? "OpenGL ES 2.0" : "OpenGL 2.1";
    // With four samples on ES this gives "OpenGL ES 2.0, 4x multisampling".
    if (samples_ > 1) s += ", " + std::to_string(samples_) + "x multisampling";
    return s;
}

void SdlPlatform::set_window_icon(const engine::SpriteImage& image) {
    if (!window_ || !image.valid()) return;
    // The surface borrows the image's pixels without copying them, and SDL takes a non-const
    // pointer although nothing is written here. A row is four bytes a pixel: 64 pixels wide means
    // 256 bytes.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                                        image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    SDL_SetWindowIcon(win(window_), s);
    // SDL keeps its own copy of the icon, so the surface can go at once and the image need not
    // outlive this call.
    SDL_FreeSurface(s);
}

void SdlPlatform::open_url(std::string_view url) {
    // Checked before anything starts, since the link is handed to another program.
    if (!url_scheme_allowed(url)) {
        Log::warning("open_url: refused a link that is not http, https or market: '" +
                     std::string(url.substr(0, 120)) + "'");
        return;
    }
    const pid_t pid = spawn_opener(opener_, url);
    // A failed start is known at once and noted here. An opener that starts may still fail later,
    // which take_failed_links() finds out.
    if (pid < 0) {
        Log::warning("open_url: could not start '" + opener_ + "'");
        failed_links_.emplace_back(url);
        return;
    }
    // The link is kept beside its process so that a later failure can name it.
    openers_.push_back({pid, std::string(url)});
}

// Asks each running opener how it ended, without keeping those that are done. Failures show up
// only when this is called, so it has to be called again while openers run.
std::vector<std::string> SdlPlatform::take_failed_links() {
    for (std::size_t i = 0; i < openers_.size();) {
        const std::optional<bool> done = opener_done(openers_[i].first);
        // No answer means the opener is still running; it stays in the list for the next call.
        if (!done) {
            ++i;
            continue;
        }
        if (!*done) {
            Log::warning("open_url: '" + opener_ + "' could not open '" + openers_[i].second.substr(0, 120) + "'");
            failed_links_.push_back(openers_[i].second);
        }
        // The next entry slides into place i, so i is not advanced: with the second of three
        // erased, the third is looked at next.
        openers_.erase(openers_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Hands the list over and leaves an empty one, so each failure is reported once.
    return std::exchange(failed_links_, {});
}

std::string SdlPlatform::share(std::string_view line, std::string_view board_code) {
    const std::string text = std::string(line) + " " + std::string(board_code);
    // A refusal is only logged; the caller gets the whole text back either way.
    if (SDL_SetClipboardText(text.c_str()) != 0) Log::warning(std::string("share: the clipboard refused the line (") + SDL_GetError() + ")");
    return text;
}

bool SdlPlatform::start_audio(engine::AudioMixer& mixer) {
    if (audio_device_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning(std::string("audio: no sound output (") + SDL_GetError() + "); the game plays silently");
        return false;
    }
    // Set before the device exists, because the callback uses the mixer without testing it.
    mixer_ = &mixer;
    SDL_AudioSpec want{}, have{};
    want.freq = engine::kDefaultSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlPlatform::audio_callback;
    // The callback is static and finds its object through this pointer, so the object must stay at
    // its address while the device is open.
    want.userdata = this;
    // The rate and channel count may differ from those asked for, but the sample format may not;
    // SDL converts it if needed, so the callback can count on floats.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!dev) {
        Log::warning(std::string("audio: no output device (") + SDL_GetError() + "); the game plays silently");
        // Undoes the start in full, so a later call can try again.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mixer_ = nullptr;
        return false;
    }
    // What the device really gives. SDL opens a device paused, so these are in place before the
    // callback, which divides by the channels, first runs.
    audio_channels_ = have.channels;
    audio_rate_ = have.freq;
    audio_device_ = dev;
    SDL_PauseAudioDevice(dev, 0);
    return true;
}

void SdlPlatform::stop_audio() {
    if (!audio_device_) return;
    SDL_CloseAudioDevice(audio_device_); // waits for a running callback
    audio_device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // After the device is closed no callback can be inside the mixer, so only now is it told that
    // the output no longer drives it, and let go.
    if (mixer_) mixer_->set_driven_by_output(false);
    mixer_ = nullptr;
}

void SdlPlatform::audio_callback(void* self_ptr, std::uint8_t* stream, int len) {
    auto* self = static_cast<SdlPlatform*>(self_ptr);
    // The length is in bytes over all channels: 8192 bytes are 2048 floats, which in stereo are
    // 1024 frames.
    const int frames = len / static_cast<int>(sizeof(float)) / self->audio_channels_;
    // Runs on SDL's audio thread while the game goes on in its own, writing straight into SDL's
    // buffer at the device's real rate and channel count.
    self->mixer_->mix(reinterpret_cast<float*>(stream), frames, self->audio_channels_, self->audio_rate_);
}

} // namespace platform
