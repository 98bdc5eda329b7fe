// The browser backend on <emscripten/html5.h>: canvas and WebGL context, touch and mouse as one pointer, keys and
// the back gesture, page visibility, Web Audio, localStorage, links and vibration.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform.h"
#include "platform/web/board_link.h"
#include "platform/web/storage_prefs.h"
#include "render/gl.h"
#include "sdk/vibration/vibration.h"

namespace engine {
class AudioMixer;
}

namespace platform {

// navigator.vibrate where the browser has it; nothing elsewhere.
class WebVibrationDevice final : public sdk::VibrationDevice {
public:
    using sdk::VibrationDevice::vibrate;
    void vibrate(std::int64_t milliseconds) override;
    void vibrate(const std::vector<std::int64_t>& pattern, int repeat) override;
    void cancel() override;
};

class WebPlatform final : public engine::Platform {
public:
    WebPlatform();
    ~WebPlatform() override;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    // Sizes the canvas to its CSS box at the device pixel ratio, makes a WebGL 1 context and listens to the page.
    bool open(std::string* error);

    double now() override;
    void poll_events(std::vector<engine::InputEvent>& out) override;
    glm::ivec2 screen_size() const override { return size_; }
    void quit() override;
    bool quit_requested() const override { return quit_; }
    // Takes the board link out of the page's address (its #board= or ?level=&seed=).
    static void forget_board_link();
    // Runs `frame` from the next animation frame on, at the pace set_idle sets; stop_loop ends it.
    static void run_loop(void (*frame)());
    static void stop_loop();
    // http, https and market only, in a new browsing context without a handle back to this page.
    void open_url(std::string_view url) override;
    // The line and the page's own address with #board=<code>: the Web Share API where the browser has one,
    // else the clipboard.
    std::string share(std::string_view line, std::string_view board_code) override;

    static render::GlLoader gl_loader();
    // Whether GL can say a program is built without waiting for it (KHR_parallel_shader_compile, enabled by open).
    bool completion_status() const { return completion_status_; }

    // The software mixer pulled by a Web Audio node; the context starts suspended until the first tap or key.
    void start_audio(engine::AudioMixer& mixer);
    // Asked as Tab (Shift+Tab when true) comes: when it says yes the key is the page's, and its focus moves on out of
    // the game (to the accessible layer, or the browser's own controls) instead of the ring going round.
    std::function<bool(bool backwards)> tab_leaves;
    // Pointer or key input arrived since the last call (the loop wakes from its idle pace).
    bool take_input();
    // The page was hidden (or is being left): the store must be flushed now.
    bool take_flush_request();
    // The canvas size changed or the page came back: the picture must be drawn again.
    bool take_redraw_request();
    // The address changed to another link in the same tab: the page options are to be read again.
    bool take_link_request();
    bool drawing_paused() const { return hidden_; }
    // Idle: the loop runs a few times a second instead of on every animation frame, until input comes.
    void set_idle(bool idle);

    // What the page address asks for: a board (a level up to `max_level`), a seed, settings.
    static PageOptions page_options(int max_level);
    // The page's media query holds ("(prefers-reduced-motion: reduce)", "(prefers-color-scheme: dark)").
    static bool media_matches(const char* query);
    static std::shared_ptr<KeyValueStorage> local_storage();

    // Called from the page's event handlers.
    void on_pointer(engine::InputEvent::Type type, int id, double css_x, double css_y);
    void on_key(engine::Key key, bool down);
    void on_pad(bool connected);
    void on_back();
    void on_link() {
        link_requested_ = true;
        wake();
    }
    void on_visibility(bool hidden);
    void on_leave() { flush_requested_ = true; }
    void resize();
    // The loop leaves its idle pace: something for the game arrived.
    void wake();
    double css_to_px() const { return css_to_px_; }
    // The drawing buffer at `scale` of the screen's size (1: every device pixel), its CSS size unchanged: the
    // browser stretches the picture over the canvas. Input, the screen size the game lays out for and the
    // accessible layer stay in full-size pixels. A new size clears the canvas: call it only just before drawing.
    void set_draw_scale(float scale);
    // The drawing buffer's size in pixels.
    glm::ivec2 drawing_size() const { return drawing_; }

private:
    bool quit_ = false;
    void poll_pads();
    std::vector<engine::InputEvent> queued_;
    static constexpr std::size_t kMaxPads = 4;
    struct Pad {
        std::array<bool, 17> held{};
        engine::PadKeys keys;
    };
    std::array<Pad, kMaxPads> pads_{};
    int pads_connected_ = 0;
    glm::ivec2 size_{1, 1};
    glm::ivec2 drawing_{1, 1};
    float draw_scale_ = 1.0f;
    double css_to_px_ = 1.0;
    int context_ = 0;
    bool hidden_ = false;
    bool input_ = false;
    bool flush_requested_ = false;
    bool redraw_requested_ = true;
    bool link_requested_ = false;
    bool idle_ = false;
    bool completion_status_ = false;
    std::vector<float> audio_buffer_;
};

} // namespace platform
