// The desktop backend: an SDL2 window with a GLES2 (or desktop GL 2.1) context, pointer and keys, audio out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/platform.h"
#include "engine/sprite.h"

namespace engine {
class AudioMixer;
}

namespace platform {

struct WindowOptions {
    int width = 540;   // window size in screen coordinates (logical pixels)
    int height = 960;
    bool fullscreen = false;
    bool hidden = false; // for tests that only need a context
    // Multisampling: samples asked for, dropped when the system refuses them. With `msaa_on_software` false
    // a software rasteriser gets none: there it costs a full context rebuild at start and four times the
    // fragment work of every frame.
    int msaa = 4;
    bool msaa_on_software = false;
    // Which context to ask for: an ES 2.0 one with desktop GL 2.1 as the fallback, or one of them only.
    enum class Api { Auto, Es, Desktop };
    Api api = Api::Auto;
    std::string title = "Snack Stack";
};

// What one pump of the window's events brought.
struct PumpResult {
    bool input = false;  // pointer or key events arrived
    bool redraw = false; // the window's content was lost or its size changed
};

class SdlPlatform final : public engine::Platform {
public:
    using GlLoader = void* (*)(const char*);

    SdlPlatform();
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Opens the window and its context (made current). False with `error` set.
    bool open(const WindowOptions& options, std::string* error);
    // Connects to the display (SDL's video), as open() does first when this has not been called. Called
    // before a program starts other threads, it runs a good deal faster on two cores.
    bool start_video(std::string* error);
    void close();

    // ---- engine::Platform ----
    double now() override;
    void poll_events(std::vector<engine::InputEvent>& out) override;
    glm::ivec2 screen_size() const override { return drawable_; } // drawable pixels, not window units
    void open_url(std::string_view url) override;
    // The line and the board's code, onto the clipboard.
    std::string share(std::string_view line, std::string_view board_code) override;
    void quit() override { quit_ = true; }
    bool quit_requested() const override { return quit_; }

    // ---- the desktop loop ----
    // Waits up to `timeout` seconds for the first event (0: just polls) and gathers all that are queued.
    PumpResult pump(double timeout);
    // Minimised or without focus: nothing is drawn.
    bool drawing_paused() const { return minimized_ || !focused_; }
    // True once after focus was lost or the window was minimised: the caller flushes what must be kept.
    bool take_flush_request();
    void swap();
    bool gl_es() const { return es_; }
    static GlLoader gl_loader();
    std::string gl_description() const;
    // Drawable pixels per window unit (2 on a doubled high-DPI screen).
    float pixel_ratio() const;
    void set_window_icon(const engine::SpriteImage& image);

    // The program links are handed to (default xdg-open).
    void set_url_opener(std::string program) { opener_ = std::move(program); }
    // The links the system could not open since the last call (the opener did not start, or ended in failure).
    // Asks the openers still running how they ended; the loop calls it once a frame.
    std::vector<std::string> take_failed_links();

    // Audio: mixes `mixer` from SDL's audio thread. Without a device the game stays silent, with one log line.
    bool start_audio(engine::AudioMixer& mixer);
    void stop_audio();
    bool audio_running() const { return audio_device_ != 0; }

    // Game pads (SDL's game controllers) play as the keys do. Their subsystem scans the devices, so the game
    // starts it once its first picture is up; pads plugged in already then arrive as "added" events.
    void start_pads();

private:
    static void audio_callback(void* self, std::uint8_t* stream, int len);
    void refresh_size();
    engine::Vec2 to_pixels(float x, float y) const; // window units, y down -> pixels, y up

    bool create(const WindowOptions& o, bool es, int msaa, std::string& error);
    void destroy_window();

    void* window_ = nullptr;   // SDL_Window
    void* context_ = nullptr;  // SDL_GLContext
    bool es_ = true;
    bool video_ = false;
    int samples_ = 0;
    glm::ivec2 drawable_{0};
    glm::ivec2 window_size_{0};
    std::vector<engine::InputEvent> queued_;
    std::map<std::int32_t, engine::PadKeys> pads_; // by the pad's instance id
    bool pads_started_ = false, pads_running_ = false;
    bool quit_ = false;
    bool focused_ = true;
    bool minimized_ = false;
    bool flush_request_ = false;
    std::uint64_t clock_start_ = 0;
    double clock_freq_ = 1.0;
    std::string opener_ = "xdg-open";
    std::vector<std::pair<int, std::string>> openers_; // the openers running, by process id, with their links
    std::vector<std::string> failed_links_;

    std::uint32_t audio_device_ = 0;
    engine::AudioMixer* mixer_ = nullptr;
    int audio_channels_ = 2;
    int audio_rate_ = 44100;
};

} // namespace platform
