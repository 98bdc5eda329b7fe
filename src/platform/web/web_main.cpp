// The browser game: start-up on the page's canvas, and the frame loop on animation frames that draws only on change.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/prefs.h"
#include "engine/settings.h"
#include "engine/sprite.h"
#include "game/scenes/build_table.h"
#include "game/scenes/mesh_library.h"
#include "game/scenes/meshes.h"
#include "game/scenes/sprites.h"
#include "game/state/Game_Manager.h"
#include "game/state/pref_keys.h"
#include "game/state/start_run.h"
#include "platform/web/embedded_font.h"
#include "platform/web/storage_analytics.h"
#include "platform/web/web_platform.h"
#include "render/renderer.h"
#include "render/scene_view.h"
#include "sdk/analytics/analytics.h"
#include "sdk/vibration/vibration.h"

// The page counts drawn frames (tests read them) and drops its loading text at the first one.
EM_JS(void, snack_frame_drawn, (), {
    window.snackFrames = (window.snackFrames || 0) + 1;
    if (window.snackFrames === 1) {
        window.snackFirstFrameAt = performance.now();
        var l = document.getElementById("loading");
        if (l) l.remove();
    }
});
// Engine steps, drawn or not: a test waits for the game to have seen its input.
EM_JS(void, snack_stepped, (), { window.snackSteps = (window.snackSteps || 0) + 1; });
EM_JS(void, snack_fatal, (const char* text), {
    var l = document.getElementById("loading");
    if (l) l.textContent = UTF8ToString(text);
});

namespace {

// Build indices of the first screens, as on the desktop.
constexpr int kGameplayScene = 3;
constexpr int kMenuScene = 0;
constexpr int kIconSize = 128;
// Frames without a change of the picture or input before the loop slows to its idle pace.
constexpr int kStillFramesBeforeIdle = 3;

class WebGame {
public:
    bool start(std::string* error) {
        const platform::PageOptions page = platform::WebPlatform::page_options();
        for (const std::string& s : page.settings) engine::Settings::global().set_assignment(s);
        if (!platform_.open(error)) return false;
        std::string why;
        if (!renderer_.init(platform::WebPlatform::gl_loader(), true, &why)) {
            *error = "the renderer cannot start: " + why;
            return false;
        }
        renderer_.particle_mesh = game::mesh::Crumbs;
        // No threads here: the art and the font's atlas are made now, before the first frame.
        game::art::build_meshes(engine::MeshRegistry::global());
        for (int id = 1; id <= game::sprite::kLastIcon; ++id)
            engine::SpriteRegistry::global().set(id, game::art::make_icon(id, kIconSize));
        auto font = std::make_unique<render::Font>();
        if (font->load_bytes(platform::embedded_font(), "embedded DejaVu Sans Bold subset", &why))
            renderer_.set_font(std::move(font));
        else
            engine::Log::warning("render: " + why);

        sdk::set_vibration_device(std::make_shared<platform::WebVibrationDevice>());
        // The events go where the desktop's file would be: under a key of the page's storage.
        sdk::analytics::set_analytics(std::make_shared<platform::StorageAnalytics>(platform::WebPlatform::local_storage()));
        game::reset_run_state();
        engine_ = std::make_unique<engine::Engine>(
            platform_, game::make_build_table(),
            std::make_unique<platform::StoragePrefBackend>(platform::WebPlatform::local_storage()));
        engine_->set_render([this] { render_step(); });
        // The lab's and the desktop's start of a run, so a level and a seed give the board the lab reports.
        game::start_run(*engine_, page.board ? kGameplayScene : kMenuScene,
                        page.board ? std::optional<int>(page.board->level) : std::nullopt, page.seed);
        platform_.start_audio(engine_->audio());
        return true;
    }

    void frame() {
        if (platform_.take_flush_request()) engine_->flush_prefs();
        if (platform_.take_redraw_request()) force_draw_ = true;
        const bool input = platform_.take_input();
        drew_ = false;
        engine_->step();
        snack_stepped();
        if (input || drew_) still_frames_ = 0;
        else if (still_frames_ < kStillFramesBeforeIdle) ++still_frames_;
        platform_.set_idle(still_frames_ >= kStillFramesBeforeIdle);
    }

private:
    void render_step() {
        if (platform_.drawing_paused()) return;
        const render::SceneView view = render::collect_view(*engine_);
        const std::uint64_t sig = view.signature();
        // The canvas keeps its last picture: an unchanged scene is not drawn again.
        if (!force_draw_ && sig == last_signature_) return;
        renderer_.draw(view);
        last_signature_ = sig;
        force_draw_ = false;
        drew_ = true;
        snack_frame_drawn();
    }

    platform::WebPlatform platform_;
    render::Renderer renderer_;
    std::unique_ptr<engine::Engine> engine_;
    std::uint64_t last_signature_ = 0;
    bool force_draw_ = true;
    bool drew_ = false;
    int still_frames_ = 0;
};

WebGame* g_game = nullptr;

} // namespace

int main() {
    static WebGame game; // lives as long as the page: main returns, the loop goes on
    std::string error;
    if (!game.start(&error)) {
        engine::Log::error("snackstack: " + error);
        snack_fatal(("Snack Stack cannot start: " + error).c_str());
        return 1;
    }
    g_game = &game;
    emscripten_set_main_loop([] { g_game->frame(); }, 0, false);
    return 0;
}
