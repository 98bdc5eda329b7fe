// Start-up, the paced frame loop and the hand-over between engine, renderer and window.
#include "app/desktop_app.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "app/app_icon.h"
#include "app/desktop_notice.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/safe_file.h"
#include "engine/settings.h"
#include "game/scenes/build_table.h"
#include "game/scenes/mesh_library.h"
#include "game/scenes/meshes.h"
#include "game/scenes/sprites.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"
#include "game/state/start_run.h"
#include "platform/sdl/data_dir.h"
#include "sdk/analytics/analytics.h"
#include "sdk/vibration/vibration.h"
#include "render/baked_atlas.h"
#include "render/scene_view.h"

namespace app {
using engine::Log;

namespace {
// Build index of the gameplay scene that --level opens, as the lab does.
constexpr int kGameplayScene = 3;
constexpr int kMenuScene = 0;
constexpr int kIconSize = 128;

// The --log file, opened as the game's other files are: appended to, created when missing, never through a
// link, and only when it is a regular file (a FIFO would block the start, a device take the lines).
struct LogFile {
    int fd = -1;
    ~LogFile() {
        if (fd >= 0) ::close(fd);
    }
};
struct FileSink {
    std::shared_ptr<LogFile> file;
    void operator()(const engine::LogRecord& r) const {
        std::string why;
        engine::safe_file::write_all(file->fd, "[" + std::string(engine::log_level_name(r.level)) + "] " + r.text + "\n", why);
    }
};
} // namespace

namespace {
// Work on other threads gives way to the window, the renderer and the first frame: on two cores the main
// thread and the X server, which it waits on while the window opens, are the start-up's critical path.
// The font the first picture needs comes before the art it may not need.
constexpr int kFontNice = 5, kArtNice = 10;
void lower_this_thread(int nice) { setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice); }
} // namespace

DesktopApp::DesktopApp(AppOptions options) : options_(std::move(options)) {}

void DesktopApp::paint_shown_icons(render::SceneView& view) {
    auto& icons = engine::SpriteRegistry::global();
    for (render::UiItem& it : view.ui) {
        if (it.sprite <= 0 || it.sprite > game::sprite::kLastIcon) continue;
        const engine::SpriteImage* image = icons.find(it.sprite);
        if ((image && image->valid()) || renderer_.holds_sprite(it.sprite, icons.revision(it.sprite))) continue;
        icons.set(it.sprite, game::art::make_icon(it.sprite, kIconSize));
        // The same item in every later view: this picture is the one with the icon painted.
        for (render::UiItem& same : view.ui)
            if (same.sprite == it.sprite) same.sprite_revision = icons.revision(it.sprite);
    }
}

void DesktopApp::drop_uploaded_icons() {
    auto& icons = engine::SpriteRegistry::global();
    for (int id : shown_sprites_)
        if (id > 0 && id <= game::sprite::kLastIcon && icons.find(id) && renderer_.holds_sprite(id, icons.revision(id)))
            icons.drop_pixels(id);
}

DesktopApp::~DesktopApp() {
    if (engine_) engine_->flush_prefs();
    platform_.stop_audio();
    engine_.reset();
    renderer_.release();
    platform_.close();
    if (log_sink_ >= 0) Log::remove_sink(log_sink_);
}

bool DesktopApp::start(std::string* error) {
    if (!options_.log_file.empty()) {
        auto file = std::make_shared<LogFile>();
        std::uintmax_t size = 0;
        std::string why;
        bool not_regular = false;
        file->fd = engine::safe_file::open_append(options_.log_file, size, why, not_regular);
        if (file->fd < 0) {
            if (error) *error = "cannot write the log file '" + options_.log_file + "': " + why;
            return false;
        }
        log_sink_ = Log::add_sink(FileSink{file});
    }
    for (const std::string& s : options_.settings) engine::Settings::global().set_assignment(s);
    // Blocks of 128 KB and more (the font's file and atlas, its texture's levels, the driver's buffers) are mapped
    // for themselves and given back whole when freed. By default the allocator raises that bound to the size of
    // each such block freed, so the later ones of the start-up's many freed once used stay in the heap for good:
    // about 1.7 MB of the game's memory at its first frame. Set before any other thread exists.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // The display first, before any other thread exists: SDL's video start (loading the X libraries,
    // the connection's round trips) takes about 8 ms longer on two cores once the worker threads run.
    if (!platform_.start_video(error)) return false;

    // The font's atlas and the art take longer than opening the window: they are made on worker threads
    // meanwhile, into their own objects, and handed over once the context is up. The atlas baked into the
    // program serves the font the build found, whole; another font's atlas is read from the cache or built,
    // first with ASCII and the common marks, the full one after the first frame.
    font_path_ = render::Font::usable_or_default(engine::Settings::global().get("desktop.font", ""));
    const auto dirs = platform::data_dir_source_from_env(options_.data_dir);
    if (engine::Settings::global().get("desktop.font_cache", "1") != "0")
        cache_dir_ = platform::resolve_cache_dir(dirs).string();
    const bool baked_fits = render::Font::record_fits(render::baked_atlas(), font_path_, render::Font::Coverage::Full);
    auto font_job = std::async(std::launch::async, [path = font_path_, cache = cache_dir_, baked_fits] {
        lower_this_thread(kFontNice);
        std::string why;
        auto font = std::make_unique<render::Font>();
        const auto coverage = baked_fits ? render::Font::Coverage::Full : render::Font::Coverage::Basic;
        std::vector<render::MipLevel> levels;
        if (path.empty()) why = "no DejaVu Sans font found: text is not drawn";
        else if (!font->load(path, &why, coverage, cache, render::baked_atlas())) font.reset();
        else levels = render::field_levels(font->atlas(), font->atlas_width(), font->atlas_height());
        return std::make_tuple(std::move(font), why, std::move(levels));
    });
    // Models the first picture may not need are made behind the window, the renderer and the font at a lower
    // priority: on two cores they would otherwise take turns with them. Icons are painted when a picture first
    // shows them (render_step).
    meshes_ = std::async(std::launch::async, [] {
        lower_this_thread(kArtNice);
        engine::MeshRegistry m;
        game::art::build_meshes(m);
        return m;
    });
    platform::WindowOptions w;
    w.width = options_.width;
    w.height = options_.height;
    w.fullscreen = options_.fullscreen;
    const std::string msaa = engine::Settings::global().get("desktop.msaa", "auto");
    if (msaa != "auto") {
        w.msaa = std::atoi(msaa.c_str());
        w.msaa_on_software = true;
    }
    const std::string api = engine::Settings::global().get("desktop.gl", "auto");
    if (api == "es") w.api = platform::WindowOptions::Api::Es;
    if (api == "desktop") w.api = platform::WindowOptions::Api::Desktop;
    if (!platform_.open(w, error)) return false;
    started_at_ = platform_.now();
    auto phase = [this](const char* what) {
        Log::debug(std::string("start-up: ") + what + " at " +
                   std::to_string(static_cast<int>((platform_.now() - started_at_) * 1000.0)) + " ms");
    };
    platform_.set_url_opener(engine::Settings::global().get("desktop.url_opener", "xdg-open"));

    std::string render_error;
    if (!renderer_.init(platform::SdlPlatform::gl_loader(), platform_.gl_es(), &render_error)) {
        if (error) *error = "the renderer cannot start: " + render_error;
        return false;
    }
    renderer_.particle_mesh = game::mesh::Crumbs;
    Log::info("window: " + std::to_string(platform_.screen_size().x) + "x" + std::to_string(platform_.screen_size().y) +
              " pixels, " + platform_.gl_description() + " on " + renderer_.renderer_name());
    phase("renderer ready");

    std::unique_ptr<engine::PrefBackend> prefs;
    std::string dir_error;
    auto dir = platform::resolve_data_dir(dirs);
    if (platform::ensure_data_dir(dir, &dir_error)) {
        prefs = std::make_unique<engine::FilePrefBackend>(dir);
        sdk::analytics::set_analytics(std::make_shared<sdk::analytics::FileAnalytics>(dir));
    } else {
        Log::warning("prefs: " + dir_error + "; progress is kept only until the game closes");
        prefs = std::make_unique<engine::MemoryPrefBackend>();
        save_failure_ = dir_error;
    }

    // A desktop has no vibration motor: each buzz becomes a debug log line.
    sdk::set_vibration_device(std::make_shared<sdk::LoggingVibrationDevice>());

    // Exactly the lab's session set-up, so a level and seed give the board the lab reports.
    game::reset_run_state();
    engine_ = std::make_unique<engine::Engine>(platform_, game::make_build_table(), std::move(prefs));
    engine_->set_render([this] { render_step(); });
    // A board named on the command line is for this run: the progress stored stays as it was.
    game::start_run(*engine_, options_.scene.value_or(options_.level ? kGameplayScene : kMenuScene), options_.level,
                    options_.seed, game::RunLevel::ThisRunOnly);
    phase("first scene loaded");
    auto [font, font_error, font_levels] = font_job.get();
    if (font) {
        Log::debug(std::string("font: the atlas ") +
                   (font->from_baked() ? "baked into the program" : font->from_cache() ? "from the cache" : "built now"));
        renderer_.set_font(std::move(font), std::move(font_levels));
    } else {
        Log::warning("render: " + font_error);
    }
    phase("font handed over");
    next_frame_at_ = platform_.now();
    return true;
}

void DesktopApp::render_step() {
    drew_ = false;
    if (platform_.drawing_paused()) return;
    render::SceneView view = render::collect_view(*engine_);
    // A picture with models waits for them: the level path's first frame, or a menu left early.
    if (view.has_camera && meshes_.valid()) engine::MeshRegistry::global() = meshes_.get();
    paint_shown_icons(view);
    const std::uint64_t sig = view.signature();
    if (!force_draw_ && !always_draw_ && sig == last_signature_) return;
    // The icons it shows (their pixels are let go once uploaded), and whether it needs letters beyond the first atlas.
    shown_sprites_.clear();
    shows_rare_letters_ = false;
    for (const render::UiItem& it : view.ui) {
        if (it.sprite) shown_sprites_.push_back(it.sprite);
        for (unsigned char ch : it.text) shows_rare_letters_ |= ch >= 0x80;
    }
    renderer_.draw(view);
    drop_uploaded_icons();
    if (finish_each_frame_) renderer_.finish();
    platform_.swap();
    last_signature_ = sig;
    force_draw_ = false;
    drew_ = true;
    // Said once a scene's first picture is up: scripts and tests wait for it instead of for a time.
    if (const auto* scene = engine_->scenes().active_scene(); scene && scene->build_index() != scene_on_screen_) {
        scene_on_screen_ = scene->build_index();
        Log::info("scene " + std::to_string(scene_on_screen_) + " on screen");
    }
    if (frames_drawn_++ == 0) {
        const double t = platform_.now() - started_at_;
        Log::info("first frame drawn " + std::to_string(static_cast<int>(t * 1000.0)) + " ms after the window opened");
        if (options_.report_first_frame) {
            std::printf("first-frame\n");
            std::fflush(stdout);
        }
    }
}

bool DesktopApp::frame() {
    if (!engine_) return false;
    // Wait: paced to 60 a second while busy; in the event queue (up to kIdleWait) while idle.
    platform::PumpResult pumped;
    if (idle() && !always_draw_) {
        pumped = platform_.pump(LoopTiming::kIdleWait);
    } else {
        // Never early: the frames keep to a 60-a-second timetable.
        for (double now = platform_.now(); now < next_frame_at_; now = platform_.now())
            SDL_Delay(static_cast<Uint32>(std::ceil((next_frame_at_ - now) * 1000.0)));
        pumped = platform_.pump(0.0);
    }
    const double work_start = platform_.now();
    next_frame_at_ += LoopTiming::kFrame;
    // After a long frame (or an idle wait) the timetable starts again from now instead of catching up.
    if (next_frame_at_ < work_start) next_frame_at_ = work_start + LoopTiming::kFrame;
    if (platform_.take_flush_request()) engine_->flush_prefs();
    if (pumped.redraw) force_draw_ = true;

    engine_->step();
    ++steps_;
    tell_the_player();
    last_work_ = platform_.now() - work_start;

    // Sound starts once the first picture is up: opening a device can take a while and is not needed to see the game.
    if (!audio_started_ && frames_drawn_ > 0) {
        audio_started_ = true;
        // The first picture was drawn with one UI program; the dearer-to-build split ones get ready now.
        renderer_.warm_up();
        platform_.start_audio(engine_->audio());
        platform_.start_pads();
        platform_.set_window_icon(make_app_icon(64));
        if (!font_path_.empty() && renderer_.has_font() && renderer_.font()->coverage() != render::Font::Coverage::Full)
            full_font_ = std::async(std::launch::async, [path = font_path_, cache = cache_dir_] {
                auto font = std::make_unique<render::Font>();
                std::vector<render::MipLevel> levels;
                if (!font->load(path, nullptr, render::Font::Coverage::Full, cache)) font.reset();
                else levels = render::field_levels(font->atlas(), font->atlas_width(), font->atlas_height());
                return std::make_pair(std::move(font), std::move(levels));
            });
    }
    // Late models are taken in as they come (a picture with models waits for them).
    if (meshes_.valid() && meshes_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        engine::MeshRegistry::global() = meshes_.get();
    if (full_font_.valid() && full_font_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        if (auto [font, levels] = full_font_.get(); font) renderer_.set_font(std::move(font), std::move(levels));
        force_draw_ |= shows_rare_letters_;
    }
    if (pumped.input || drew_) still_frames_ = 0;
    else if (still_frames_ < LoopTiming::kStillFramesBeforeIdle) ++still_frames_;

    if (options_.exit_after_frames && static_cast<long>(steps_) >= *options_.exit_after_frames) return false;
    if (platform_.quit_requested()) return false;
    return true;
}

// What the log says and the player would otherwise never learn: progress that is not kept (said once a run, at the
// folder's first failure), a link the system could not open.
void DesktopApp::tell_the_player() {
    if (!save_failure_told_) {
        std::string why = save_failure_;
        if (why.empty() && engine_->prefs().failed_flushes() > 0) why = engine_->prefs().failure();
        if (!why.empty()) {
            save_failure_told_ = true;
            DesktopNotice::show(*engine_, "Progress cannot be saved: " + why);
        }
    }
    for (const std::string& url : platform_.take_failed_links())
        DesktopNotice::show(*engine_, "This link could not be opened: " + url.substr(0, 80));
}

int DesktopApp::run() {
    std::string error;
    if (!start(&error)) {
        std::fprintf(stderr, "snackstack: %s\n", error.c_str());
        return 1;
    }
    while (frame()) {
    }
    engine_->flush_prefs();
    return 0;
}

} // namespace app
