// The browser backend: html5.h callbacks feed the engine's input, the page's state and the WebGL canvas.
#include "platform/web/web_platform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/url.h"
#include "platform/web/dom_keys.h"
#include "platform/web/web_gl.h"

namespace {
constexpr const char* kCanvas = "#canvas";
constexpr int kAudioFrames = 1024; // the script processor's buffer (~23 ms at 44.1 kHz), and the most one mix fills
engine::AudioMixer* g_mixer = nullptr;
float* g_audio = nullptr;
platform::WebPlatform* g_platform = nullptr;
} // namespace

// The mixer fills `frames` stereo frames; called from the page's thread between animation frames.
extern "C" EMSCRIPTEN_KEEPALIVE void snack_audio_fill(int frames, int sample_rate) {
    if (g_mixer && g_audio) g_mixer->mix(g_audio, frames, 2, sample_rate);
    else if (g_audio) std::memset(g_audio, 0, sizeof(float) * static_cast<std::size_t>(frames) * 2);
}

extern "C" EMSCRIPTEN_KEEPALIVE void snack_back() {
    if (g_platform) g_platform->on_back();
}

extern "C" EMSCRIPTEN_KEEPALIVE void snack_link() {
    if (g_platform) g_platform->on_link();
}

extern "C" EMSCRIPTEN_KEEPALIVE void snack_leave() {
    if (g_platform) g_platform->on_leave();
}

// The sound leaves through an AudioWorklet: it plays on the audio thread from a queue of blocks that the page's
// thread mixes a little ahead (every 10 ms, keeping four blocks of 512 frames, ~46 ms, queued) and posts to its port, so a
// long frame on the page's thread no longer makes the audio callback late. The mixer stays on the page's thread with
// the game it reads: a mixer in the worklet would need the game's state there, shared memory needs a cross-origin
// isolated page (whose promotion icons would then all need CORP headers from their hosts), and this build has no
// threads. The worklet is site/audio_feed.js. A browser without worklets gets the old script processor, fed as before.
// Browsers start audio suspended until a user gesture, so the first tap, click or key resumes it.
// Making the context is a task of its own (Chromium's audio service starts then: tens of milliseconds), not part of
// the animation frame that asks for it.
EM_JS(void, snack_audio_start, (float* buffer, int frames), {
  setTimeout(function() {
    var AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    var ctx = new AC();
    window.snackAudio = ctx;
    var resume = function() { if (ctx.state !== "running") ctx.resume(); };
    ["touchend", "mousedown", "keydown", "pointerup", "click"].forEach(function(t) {
        document.addEventListener(t, resume, true);
    });
    var mix = function(n) {
        _snack_audio_fill(n, ctx.sampleRate);
        return HEAPF32.subarray(buffer >> 2, (buffer >> 2) + n * 2);
    };
    var scriptProcessor = function() {
        var node = ctx.createScriptProcessor(frames, 0, 2);
        node.onaudioprocess = function(e) {
            var l = e.outputBuffer.getChannelData(0), r = e.outputBuffer.getChannelData(1), f = mix(frames);
            for (var i = 0; i < frames; i++) { l[i] = f[2 * i]; r[i] = f[2 * i + 1]; }
        };
        node.connect(ctx.destination);
        window.snackAudioNode = node; // kept reachable, or some browsers collect it
    };
    if (!ctx.audioWorklet || !window.AudioWorkletNode || !window.snackAudioFeedSrc) { scriptProcessor(); return; }
    ctx.audioWorklet.addModule(window.snackAudioFeedSrc).then(function() {
        var node = new AudioWorkletNode(ctx, "snack-feed", { numberOfInputs: 0, outputChannelCount: [2] });
        node.connect(ctx.destination);
        window.snackAudioNode = node;
        var block = Math.min(frames, 512), sent = 0;
        var feed = function() {
            if (ctx.state !== "running") return;
            // Hidden pages get a timer a second: a longer queue then, dropped when the page shows again.
            var ahead = document.hidden ? ctx.sampleRate * 1.5 : 4 * block;
            var played = Math.floor(ctx.currentTime * ctx.sampleRate);
            if (sent < played) sent = played; // starved: what comes next is not held back to make up
            while (sent - played < ahead) {
                var f = mix(block).slice();
                node.port.postMessage(f, [f.buffer]);
                sent += block;
            }
        };
        setInterval(feed, 10);
        document.addEventListener("visibilitychange", function() {
            if (document.hidden) return;
            node.port.postMessage("flush");
            sent = 0;
            feed();
        });
    }).catch(scriptProcessor);
  }, 0);
});

// The phone's back gesture: one history entry of our own, taken back by the browser's back, put again. A new
// address in the same tab (a second link, where only the hash changed) adds an entry where the back gesture goes
// to one that was there: that is a link to open, not a way back.
// Leaving the page (pagehide also fires where unload does not) flushes the store.
EM_JS(void, snack_page_hooks, (), {
    if (window.history && history.pushState) {
        // A reload (or a start the page began again) is on that entry already: one entry of our own, not two.
        if (!(history.state && history.state.snack)) history.pushState({snack: 1}, "");
        var entries = history.length;
        var moved = function() {
            var added = history.length > entries;
            history.pushState({snack: 1}, "");
            entries = history.length;
            if (added) _snack_link(); else _snack_back();
        };
        window.addEventListener("popstate", moved);
        // Where a hash change comes without its popstate.
        window.addEventListener("hashchange", function() { if (history.length > entries) moved(); });
    }
    window.addEventListener("pagehide", function() { _snack_leave(); });
});

// The game's loop: every animation frame while busy, every 100 ms while idle, as emscripten's own main loop paces
// it (that library's other parts, fullscreen, pointer lock, canvas resizing, cost the first frame ~4 KB of script).
// A new pace takes effect when the next frame is asked for; starting a loop starts it busy.
EM_JS(void, snack_loop_pace, (int idle), {
    Module.snackLoop = Module.snackLoop || {};
    Module.snackLoop.idle = !!idle;
});
EM_JS(void, snack_loop_start, (), {
    var loop = Module.snackLoop = Module.snackLoop || {};
    loop.idle = false;
    loop.stopped = false;
    // An idle step comes 100 ms after the last idle step began (at once after a busy one).
    function next() {
        if (loop.idle) setTimeout(tick, Math.max(0, (loop.began || 0) + 100 - performance.now()));
        else requestAnimationFrame(tick);
    }
    function tick() {
        if (loop.stopped || ABORT) return;
        if (loop.idle) loop.began = performance.now();
        // The page's loader says when the game's code may run (not before the deferred module is joined, after the
        // first picture): the page's frames go on meanwhile.
        if (!window.snackGameMayRun || snackGameMayRun()) _snack_loop_frame();
        if (!loop.stopped && !ABORT) next();
    }
    next();
});
EM_JS(void, snack_loop_stop, (), {
    if (Module.snackLoop) Module.snackLoop.stopped = true;
});

// The one extension the renderer asks for: where the browser has it, a program's build is asked about without waiting
// for it.
EM_JS(int, snack_enable_completion_status, (), {
    return GLctx && GLctx.getExtension("KHR_parallel_shader_compile") ? 1 : 0;
});

EM_JS(void, snack_open_window, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });

// The shared line with the board's link: this page's own address (no query, no other hash) with #board=<code>.
// The share sheet where there is one, else the clipboard; the text is written to `out` either way.
EM_JS(int, snack_share, (const char* line, const char* code, char* out, int cap), {
    var link = location.origin + location.pathname + "#board=" + encodeURIComponent(UTF8ToString(code));
    var text = UTF8ToString(line) + " " + link;
    try {
        var copy = function() {
            if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).catch(function() {});
        };
        // A sheet the player closed is their answer; a browser that refuses the sheet gets the clipboard.
        if (navigator.share) navigator.share({ text: text }).catch(function(e) { if (!e || e.name != "AbortError") copy(); });
        else copy();
    } catch (e) {}
    stringToUTF8(text, out, cap);
    return lengthBytesUTF8(text);
});

// Quit: an installed app's window closes; a page goes back to where the player came from, and a tab with nowhere
// to go back to (which a script may not close) leaves for an empty page rather than staying on the game.
EM_JS(void, snack_quit_page, (), {
    var standalone = (window.matchMedia && window.matchMedia("(display-mode: standalone)").matches) || navigator.standalone;
    // Behind the back gesture's own entry (snack_page_hooks) lies the game's; the page before it is two back.
    var ours = history.state && history.state.snack ? 2 : 1;
    if (!standalone && history.length > ours) {
        history.go(-ours);
        return;
    }
    window.close();
    setTimeout(function() { location.replace("about:blank"); }, 150);
});

// A board link is for the visit to that board: once the player leaves it, the address forgets it (a reload then
// opens the menu). Other parts of the address (settings) stay.
EM_JS(void, snack_forget_board_link, (), {
    var u = new URL(location.href);
    u.hash = "";
    u.searchParams.delete("level");
    u.searchParams.delete("seed");
    history.replaceState(history.state, "", u.pathname + u.search);
});

EM_JS(void, snack_vibrate, (const int* pattern, int count), {
    if (!navigator.vibrate) return;
    var p = [];
    for (var i = 0; i < count; i++) p.push(HEAP32[(pattern >> 2) + i]);
    try { navigator.vibrate(p.length == 1 ? p[0] : p); } catch (e) {}
});

EM_JS(int, snack_media_matches, (const char* query), {
    try { return window.matchMedia && window.matchMedia(UTF8ToString(query)).matches ? 1 : 0; } catch (e) { return 0; }
});

EM_JS(int, snack_location, (char* out, int cap), {
    var s = (location.hash || "") + "\n" + (location.search || "");
    stringToUTF8(s, out, cap);
    return lengthBytesUTF8(s);
});

// localStorage may be missing or throw (private modes, storage switched off, quota): every call is guarded.
EM_JS(int, snack_storage_get, (const char* key, char* out, int cap), {
    try {
        var v = window.localStorage.getItem(UTF8ToString(key));
        if (v === null) return -1;
        var n = lengthBytesUTF8(v);
        if (n + 1 <= cap) stringToUTF8(v, out, cap);
        return n;
    } catch (e) { return -2; }
});
EM_JS(int, snack_storage_set, (const char* key, const char* value, char* error, int cap), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        stringToUTF8(String(e && e.name || e), error, cap);
        return 0;
    }
});

// In the page, string to string: what a record holds reaches its copy as it is, a NUL or a lone surrogate too,
// which a round trip through UTF-8 would cut or change.
EM_JS(int, snack_storage_copy, (const char* from, const char* to, char* error, int cap), {
    try {
        var v = window.localStorage.getItem(UTF8ToString(from));
        if (v === null) { stringToUTF8("missing", error, cap); return 0; }
        window.localStorage.setItem(UTF8ToString(to), v);
        return 1;
    } catch (e) {
        stringToUTF8(String(e && e.name || e), error, cap);
        return 0;
    }
});

namespace platform {

namespace {

class LocalStorage final : public KeyValueStorage {
public:
    std::optional<std::string> get(const std::string& key) override {
        std::string out(4096, '\0');
        int n = snack_storage_get(key.c_str(), out.data(), static_cast<int>(out.size()));
        if (n >= static_cast<int>(out.size())) {
            out.assign(static_cast<std::size_t>(n) + 1, '\0');
            n = snack_storage_get(key.c_str(), out.data(), static_cast<int>(out.size()));
        }
        if (n < 0) {
            if (n == -2) engine::Log::warning("prefs: browser storage cannot be read; progress lasts only this visit");
            return std::nullopt;
        }
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    bool set(const std::string& key, const std::string& value, std::string& error) override {
        char why[128] = {};
        if (snack_storage_set(key.c_str(), value.c_str(), why, sizeof why)) return true;
        error = why[0] ? why : "refused";
        return false;
    }
    bool has(const std::string& key) override {
        char none[1];
        return snack_storage_get(key.c_str(), none, 0) >= 0;
    }
    bool copy(const std::string& from, const std::string& to, std::string& error) override {
        char why[128] = {};
        if (snack_storage_copy(from.c_str(), to.c_str(), why, sizeof why)) return true;
        error = why[0] ? why : "refused";
        return false;
    }
};

engine::InputEvent::Type touch_type(int event_type) {
    switch (event_type) {
    case EMSCRIPTEN_EVENT_TOUCHSTART: return engine::InputEvent::Type::PointerDown;
    case EMSCRIPTEN_EVENT_TOUCHMOVE: return engine::InputEvent::Type::PointerMove;
    default: return engine::InputEvent::Type::PointerUp; // end and cancel
    }
}

EM_BOOL on_touch(int event_type, const EmscriptenTouchEvent* e, void* user) {
    auto* p = static_cast<WebPlatform*>(user);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // Touch ids start after the mouse's 0.
        if (t.isChanged) p->on_pointer(touch_type(event_type), static_cast<int>(t.identifier) + 1, t.targetX, t.targetY);
    }
    return EM_TRUE; // no scrolling, zooming or emulated mouse events
}

EM_BOOL on_mouse(int event_type, const EmscriptenMouseEvent* e, void* user) {
    auto* p = static_cast<WebPlatform*>(user);
    if (event_type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        if (e->buttons & 1) p->on_pointer(engine::InputEvent::Type::PointerMove, 0, e->targetX, e->targetY);
        return EM_FALSE;
    }
    if (e->button != 0) return EM_FALSE;
    p->on_pointer(event_type == EMSCRIPTEN_EVENT_MOUSEDOWN ? engine::InputEvent::Type::PointerDown
                                                           : engine::InputEvent::Type::PointerUp,
                  0, e->targetX, e->targetY);
    return EM_TRUE;
}

EM_BOOL on_key_event(int event_type, const EmscriptenKeyboardEvent* e, void* user) {
    // The browser's own shortcuts stay the browser's.
    if (e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE;
    const std::optional<engine::Key> key = dom_key(e->key);
    if (!key) return EM_FALSE;
    auto* p = static_cast<WebPlatform*>(user);
    if (*key == engine::Key::Tab && event_type == EMSCRIPTEN_EVENT_KEYDOWN && p->tab_leaves && p->tab_leaves(e->shiftKey))
        return EM_FALSE;
    // A held key repeats nothing, but its repeats must not scroll the page or leave it either.
    if (!e->repeat) p->on_key(*key, event_type == EMSCRIPTEN_EVENT_KEYDOWN);
    return EM_TRUE;
}

EM_BOOL on_gamepad_event(int event_type, const EmscriptenGamepadEvent*, void* user) {
    static_cast<WebPlatform*>(user)->on_pad(event_type == EMSCRIPTEN_EVENT_GAMEPADCONNECTED);
    return EM_FALSE;
}

EM_BOOL on_visibility_event(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    static_cast<WebPlatform*>(user)->on_visibility(e->hidden != 0);
    return EM_FALSE;
}

EM_BOOL on_resize_event(int, const EmscriptenUiEvent*, void* user) {
    static_cast<WebPlatform*>(user)->resize();
    return EM_FALSE;
}

const char* on_before_unload(int, const void*, void* user) {
    static_cast<WebPlatform*>(user)->on_leave();
    return nullptr; // no "leave this page?" question
}

} // namespace

WebPlatform::WebPlatform() { g_platform = this; }

WebPlatform::~WebPlatform() {
    g_mixer = nullptr;
    if (g_platform == this) g_platform = nullptr;
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

bool WebPlatform::open(std::string* error) {
    resize();
    // index.html has made the canvas's context already, with these attributes (keep both alike): this call then
    // takes that context instead of waiting for a new one.
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    // Multisampling only where a pixel can be seen: at two or more device pixels a CSS pixel the steps of an edge are
    // too fine to see, and four samples a pixel of a phone's screen cost ~95 MB of buffers and, in Chromium, ~50 ms
    // of the first frame.
    attrs.antialias = emscripten_get_device_pixel_ratio() < 2.0 ? EM_TRUE : EM_FALSE;
    attrs.majorVersion = 1;
    attrs.minorVersion = 0;
    // The renderer uses plain WebGL 1 only; enabling every extension costs the page a round trip each.
    attrs.enableExtensionsByDefault = EM_FALSE;
    context_ = emscripten_webgl_create_context(kCanvas, &attrs);
    if (context_ <= 0) {
        if (error) *error = "this browser gives no WebGL context";
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    completion_status_ = snack_enable_completion_status() != 0;

    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, on_touch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, on_touch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, on_touch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, on_touch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, on_mouse);
    // Move and up on the window: a drag that leaves the canvas still ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_mouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, on_key_event);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, on_key_event);
    emscripten_set_gamepadconnected_callback(this, EM_TRUE, on_gamepad_event);
    emscripten_set_gamepaddisconnected_callback(this, EM_TRUE, on_gamepad_event);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, on_visibility_event);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, on_resize_event);
    emscripten_set_beforeunload_callback(this, on_before_unload);
    snack_page_hooks();
    EmscriptenVisibilityChangeEvent vis;
    if (emscripten_get_visibility_status(&vis) == EMSCRIPTEN_RESULT_SUCCESS) hidden_ = vis.hidden != 0;
    return true;
}

double WebPlatform::now() { return emscripten_get_now() / 1000.0; }

void WebPlatform::poll_pads() {
    // The Gamepad API has no button events: the pads are read once a frame, while one is connected.
    if (pads_connected_ <= 0 || emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    const int n = std::min(emscripten_get_num_gamepads(), static_cast<int>(kMaxPads));
    const std::size_t before = queued_.size();
    for (int i = 0; i < n; ++i) {
        Pad& pad = pads_[static_cast<std::size_t>(i)];
        EmscriptenGamepadEvent g;
        if (emscripten_get_gamepad_status(i, &g) != EMSCRIPTEN_RESULT_SUCCESS || !g.connected) {
            pad.keys.release_all(queued_);
            pad.held.fill(false);
            continue;
        }
        // Only pads with the standard layout say which button is which.
        if (std::strcmp(g.mapping, "standard") != 0) continue;
        for (int b = 0; b < g.numButtons && b < static_cast<int>(pad.held.size()); ++b) {
            const bool down = g.digitalButton[b] != 0;
            if (down == pad.held[static_cast<std::size_t>(b)]) continue;
            pad.held[static_cast<std::size_t>(b)] = down;
            if (auto button = dom_pad_button(b)) pad.keys.button(*button, down, queued_);
        }
        if (g.numAxes >= 2) {
            pad.keys.axis(engine::PadAxis::LeftX, static_cast<float>(g.axis[0]), queued_);
            pad.keys.axis(engine::PadAxis::LeftY, static_cast<float>(g.axis[1]), queued_);
        }
    }
    if (queued_.size() != before) wake();
}

void WebPlatform::on_pad(bool connected) {
    pads_connected_ = std::max(0, pads_connected_ + (connected ? 1 : -1));
    if (pads_connected_ == 0) {
        // The last pad went: whatever it held goes up.
        for (Pad& pad : pads_) {
            pad.keys.release_all(queued_);
            pad.held.fill(false);
        }
    }
    wake();
}

void WebPlatform::poll_events(std::vector<engine::InputEvent>& out) {
    poll_pads();
    out.insert(out.end(), queued_.begin(), queued_.end());
    queued_.clear();
}

void WebPlatform::open_url(std::string_view url) {
    const std::string u(url);
    // The engine checked the link already; a second look with the same rule keeps javascript: and data:
    // (and anything else a caller might pass straight here) out of window.open.
    if (!engine::url_allowed(u)) {
        engine::Log::warning("web: not opening " + u + ": not a web or store link");
        return;
    }
    snack_open_window(u.c_str());
}

std::string WebPlatform::share(std::string_view line, std::string_view board_code) {
    const std::string l(line), code(board_code);
    std::string buf(4096, '\0');
    const int n = snack_share(l.c_str(), code.c_str(), buf.data(), static_cast<int>(buf.size()));
    return n > 0 && n < static_cast<int>(buf.size()) ? std::string(buf.data(), static_cast<std::size_t>(n)) : l + " " + code;
}

render::GlLoader WebPlatform::gl_loader() { return &web_gl_proc; }

void WebPlatform::start_audio(engine::AudioMixer& mixer) {
    audio_buffer_.assign(static_cast<std::size_t>(kAudioFrames) * 2, 0.0f);
    g_audio = audio_buffer_.data();
    g_mixer = &mixer;
    snack_audio_start(g_audio, kAudioFrames);
}

bool WebPlatform::take_input() { return std::exchange(input_, false); }
bool WebPlatform::take_flush_request() { return std::exchange(flush_requested_, false); }
bool WebPlatform::take_redraw_request() { return std::exchange(redraw_requested_, false); }
bool WebPlatform::take_link_request() { return std::exchange(link_requested_, false); }

bool WebPlatform::media_matches(const char* query) { return snack_media_matches(query) == 1; }

PageOptions WebPlatform::page_options(int max_level) {
    std::string buf(4096, '\0');
    const int n = snack_location(buf.data(), static_cast<int>(buf.size()));
    if (n >= static_cast<int>(buf.size())) return {}; // an address this long is no link of ours
    const std::string_view text(buf.data(), static_cast<std::size_t>(n));
    const auto nl = text.find('\n');
    return parse_page_options(text.substr(0, nl), nl == std::string_view::npos ? "" : text.substr(nl + 1), max_level);
}

std::shared_ptr<KeyValueStorage> WebPlatform::local_storage() { return std::make_shared<LocalStorage>(); }

void WebPlatform::on_pointer(engine::InputEvent::Type type, int id, double css_x, double css_y) {
    engine::InputEvent e;
    e.type = type;
    e.pointer_id = id;
    // CSS pixels from the canvas's top-left become canvas pixels from its bottom-left.
    e.position = {static_cast<float>(css_x * css_to_px_), static_cast<float>(size_.y - css_y * css_to_px_)};
    queued_.push_back(e);
    wake();
}

void WebPlatform::on_key(engine::Key key, bool down) {
    engine::InputEvent e;
    e.type = down ? engine::InputEvent::Type::KeyDown : engine::InputEvent::Type::KeyUp;
    e.key = key;
    queued_.push_back(e);
    wake();
}

void WebPlatform::quit() {
    quit_ = true;
    snack_quit_page();
}

void WebPlatform::forget_board_link() { snack_forget_board_link(); }

void WebPlatform::wake() {
    input_ = true;
    set_idle(false);
}

void WebPlatform::set_idle(bool idle) {
    if (idle == idle_) return;
    idle_ = idle;
    // Idle: a few steps a second so timed waits still end; busy: every animation frame.
    snack_loop_pace(idle ? 1 : 0);
}

namespace {
void (*g_loop_frame)() = nullptr;
} // namespace

// Called by the page's loop for each frame.
extern "C" EMSCRIPTEN_KEEPALIVE void snack_loop_frame() {
    if (g_loop_frame) g_loop_frame();
}

void WebPlatform::run_loop(void (*frame)()) {
    g_loop_frame = frame;
    snack_loop_start();
}

void WebPlatform::stop_loop() { snack_loop_stop(); }

void WebVibrationDevice::vibrate(std::int64_t milliseconds) {
    const int ms = static_cast<int>(std::clamp<std::int64_t>(milliseconds, 0, 10000));
    snack_vibrate(&ms, 1);
}

void WebVibrationDevice::vibrate(const std::vector<std::int64_t>& pattern, int) {
    // The browser has no looping pattern; one pass, and the leading pause the phone API allows is kept.
    std::vector<int> p;
    for (std::int64_t v : pattern) p.push_back(static_cast<int>(std::clamp<std::int64_t>(v, 0, 10000)));
    if (!p.empty()) snack_vibrate(p.data(), static_cast<int>(p.size()));
}

void WebVibrationDevice::cancel() {
    const int zero = 0;
    snack_vibrate(&zero, 1);
}

void WebPlatform::on_back() {
    on_key(engine::Key::Escape, true);
    on_key(engine::Key::Escape, false);
}

void WebPlatform::on_visibility(bool hidden) {
    hidden_ = hidden;
    if (hidden) flush_requested_ = true;
    else redraw_requested_ = true;
}

void WebPlatform::resize() {
    double css_w = 0, css_h = 0;
    emscripten_get_element_css_size(kCanvas, &css_w, &css_h);
    const double ratio = emscripten_get_device_pixel_ratio();
    const int w = std::max(1, static_cast<int>(std::lround(css_w * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(css_h * ratio)));
    css_to_px_ = css_w > 0 ? w / css_w : ratio;
    if (w != size_.x || h != size_.y) {
        size_ = {w, h};
        redraw_requested_ = true;
        const float scale = std::exchange(draw_scale_, 0.0f);
        set_draw_scale(scale);
    }
}

void WebPlatform::set_draw_scale(float scale) {
    if (scale == draw_scale_) return;
    draw_scale_ = scale;
    // In double: lround is in the build already, lroundf would be one more function.
    const double k = scale;
    const glm::ivec2 d = scale >= 1.0f ? size_
                                       : glm::ivec2(std::max(1, static_cast<int>(std::lround(size_.x * k))),
                                                    std::max(1, static_cast<int>(std::lround(size_.y * k))));
    if (d == drawing_) return;
    drawing_ = d;
    emscripten_set_canvas_element_size(kCanvas, d.x, d.y);
}

} // namespace platform
