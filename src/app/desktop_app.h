// The desktop game: window, renderer and engine wired together, and the frame loop that paces them.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_args.h"
#include "engine/engine.h"
#include "engine/mesh.h"
#include "engine/sprite.h"
#include "platform/sdl/sdl_platform.h"
#include "render/renderer.h"

namespace app {

// Frame pacing: at most 60 frames a second while anything moves; once the picture has stood still for
// a few frames and no input came, the loop sleeps in the event queue and steps the game ten times a
// second (so timed waits still end), drawing nothing until the picture changes.
struct LoopTiming {
    static constexpr double kFrame = 1.0 / 60.0;
    static constexpr double kIdleWait = 0.1;
    static constexpr int kStillFramesBeforeIdle = 3;
};

class DesktopApp {
public:
    explicit DesktopApp(AppOptions options);
    ~DesktopApp();
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    // Opens the window, builds the art, starts the engine and loads the first scene. False with `error`.
    bool start(std::string* error);
    // One pass of the loop: wait (paced), events, one engine frame, drawing if the picture changed.
    // False once the game should end.
    bool frame();
    // start() then frame() until the end; the process exit code.
    int run();

    engine::Engine& engine() { return *engine_; }
    platform::SdlPlatform& platform() { return platform_; }
    render::Renderer& renderer() { return renderer_; }
    // Frames drawn so far, and whether the last frame() drew.
    std::uint64_t frames_drawn() const { return frames_drawn_; }
    bool drew_last_frame() const { return drew_; }
    // Seconds the last engine step took, drawing included (waiting excluded).
    double last_work_seconds() const { return last_work_; }
    // Draw every frame whether or not anything changed (benchmarks).
    void set_always_draw(bool v) { always_draw_ = v; }
    // Make GL finish its work before a frame counts as done (honest timings on deferred renderers).
    void set_finish_each_frame(bool v) { finish_each_frame_ = v; }
    bool idle() const { return still_frames_ >= LoopTiming::kStillFramesBeforeIdle; }

private:
    void render_step();
    void tell_the_player();

    AppOptions options_;
    platform::SdlPlatform platform_;
    render::Renderer renderer_;
    std::unique_ptr<engine::Engine> engine_;
    std::string font_path_;
    std::string cache_dir_;
    bool shows_rare_letters_ = false;
    // Icons are painted when a picture first shows them, and their pixels let go once the renderer holds them (painted
    // again should it not hold them any more).
    void paint_shown_icons(render::SceneView& view);
    void drop_uploaded_icons();
    std::vector<int> shown_sprites_; // by the last picture drawn
    std::future<engine::MeshRegistry> meshes_;
    std::future<std::pair<std::unique_ptr<render::Font>, std::vector<render::MipLevel>>> full_font_; // with its levels
    int log_sink_ = -1;
    std::string save_failure_; // why the data folder could not be used at start
    bool save_failure_told_ = false;
    double started_at_ = 0.0;
    double next_frame_at_ = 0.0;
    std::uint64_t last_signature_ = 0;
    std::uint64_t frames_drawn_ = 0;
    std::uint64_t steps_ = 0;
    bool force_draw_ = true;
    bool drew_ = false;
    bool always_draw_ = false;
    bool finish_each_frame_ = false;
    bool audio_started_ = false;
    int still_frames_ = 0;
    int scene_on_screen_ = -1;
    double last_work_ = 0.0;
};

} // namespace app
