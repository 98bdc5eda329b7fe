// The browser game: start-up on the page's canvas, and the frame loop on animation frames that draws only on change.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/accessibility.h"
#include "engine/draw_scale.h"
#include "engine/engine.h"
#include "engine/focus.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/prefs.h"
#include "engine/settings.h"
#include "engine/sprite.h"
#include "game/rules/board_code.h"
#include "game/scenes/build_table.h"
#include "game/scenes/mesh_library.h"
#include "game/scenes/meshes.h"
#include "game/scenes/sprites.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"
#include "game/state/start_run.h"
#include "platform/web/atlas_file.h"
#include "platform/web/embedded_font.h"
#include "platform/web/page_heading.h"
#include "platform/web/site_font.h"
#include "platform/web/storage_analytics.h"
#include "platform/web/web_access.h"
#include "platform/web/web_platform.h"
#include "render/renderer.h"
#include "render/scene_view.h"
#include "sdk/analytics/analytics.h"
#include "sdk/vibration/vibration.h"

// The page counts drawn frames and keeps the drawing buffer's scale (tests and benches read them), and drops its
// loading text at the first one.
EM_JS(void, snack_frame_drawn, (float scale), {
    window.snackFrames = (window.snackFrames || 0) + 1;
    window.snackDrawScale = scale;
    if (window.snackFrames === 1) {
        window.snackFirstFrameAt = performance.now();
        performance.mark("snack:first picture");
        var l = document.getElementById("loading");
        if (l) l.remove();
        // The rest of the game's code, once this frame is on the screen.
        if (window.snackDeferredLoad) setTimeout(snackDeferredLoad, 0);
    }
});
// The screen's title as the page's own heading (#snack-title): its text, shown at a place in CSS pixels (its box's
// centre and the baseline of its one line), a size (the font's pixel height, as the game's text takes it) and
// colours, or hidden.
EM_JS(void, snack_page_heading, (int shown, const char* text, float x, float baseline, float px, float r, float g,
                                 float b, float shadow, float offset), {
    var h = document.getElementById("snack-title");
    if (!h) return;
    var t = shown ? UTF8ToString(text) : h.textContent;
    if (h.hidden !== !shown || h.textContent !== t) {
        h.textContent = t;
        h.hidden = !shown;
        // The accessible layer mirrors the title while the game draws it, not while the page does.
        if (window.snackAccess) snackAccess.heading();
    }
    if (!shown) return;
    var s = h.style, c = function(v) { return Math.round(v * 255); };
    // The font's height (ascent and descent) is 1.164 of its em; with a line height of one em the baseline lies
    // 0.846 em below the line's top.
    var em = px / 1.164;
    s.left = x + "px";
    s.top = (baseline - 0.846 * em) + "px";
    s.fontSize = em + "px";
    s.color = "rgb(" + c(r) + "," + c(g) + "," + c(b) + ")";
    s.textShadow = (offset / 2) + "px " + offset + "px 0 rgba(0,0,0," + shadow + ")";
});
// Engine steps, drawn or not: a test waits for the game to have seen its input.
EM_JS(void, snack_stepped, (), { window.snackSteps = (window.snackSteps || 0) + 1; });
// Start-up phases as performance marks ("snack:..."): the first-frame bench prints them as a timeline.
EM_JS(void, snack_mark, (const char* what), { performance.mark(UTF8ToString(what)); });
// The site's atlas file the page fetched before main (empty when it could not), handed over once.
EM_JS(int, snack_page_atlas_size, (), { return snackAtlas ? snackAtlas.byteLength : 0; });
EM_JS(void, snack_page_atlas_take, (char* out), {
    HEAPU8.set(new Uint8Array(snackAtlas), out);
    snackAtlas = null;
});
// Files of the site asked for after the first picture: 0 the font (snackFontSrc), 1 the rest of the first atlas
// (snackAtlasRestSrc). Their size once here, -1 while on their way, -2 when they cannot come.
EM_JS(void, snack_file_fetch, (int slot), {
    var files = window.snackFiles || (window.snackFiles = []);
    files[slot] = -1;
    fetch(slot ? snackAtlasRestSrc : snackFontSrc, {credentials: "same-origin"})
        .then(function(r) {
            if (!r.ok) throw new Error("HTTP " + r.status);
            return r.arrayBuffer();
        })
        .then(function(b) { files[slot] = b; }, function() { files[slot] = -2; });
});
EM_JS(int, snack_file_size, (int slot), {
    var b = snackFiles[slot];
    return typeof b == "number" ? b : b.byteLength;
});
EM_JS(void, snack_file_take, (int slot, char* out), {
    HEAPU8.set(new Uint8Array(snackFiles[slot]), out);
    snackFiles[slot] = -2;
});
// What came of the font's file ("here", "refused" or "missing") and of the first atlas's rest ("here", "missing"):
// a check reads them.
EM_JS(void, snack_font_file_was, (const char* what), { window.snackFontFile = UTF8ToString(what); });
EM_JS(void, snack_atlas_rest_was, (const char* what), { window.snackAtlasRest = UTF8ToString(what); });
// Where the first atlas came from ("baked" into the build, or "built" in the page): a check reads it.
EM_JS(void, snack_atlas_from, (const char* how), { window.snackAtlasFrom = UTF8ToString(how); });
// Whether the deferred module is joined; its fetch starts now if it had not (a start that needs its code at once).
EM_JS(int, snack_deferred_joined, (), {
    if (snackDeferred.joined) return 1;
    snackDeferredLoad();
    return 0;
});
// The start is cut into tasks of the page's own (the script with the wasm's instantiation, then main's steps), none of
// which keeps the page from its input for long: the next one is asked for at once, ahead of the page's other tasks
// where the browser can order them (snackSoon in index.html), and it calls snack_start_step.
EM_JS(void, snack_next_task, (), {
    snackSoon(function() {
        if (!ABORT) _snack_start_step();
    });
});
EM_JS(void, snack_fatal, (const char* text), {
    var l = document.getElementById("loading");
    if (!l) return;
    l.textContent = UTF8ToString(text);
    l.className = "now";
});

namespace {

// Build indices of the first screens, as on the desktop.
constexpr int kGameplayScene = 3;
constexpr int kMenuScene = 0;
constexpr int kIconSize = 128;
// Frames without a change of the picture or input before the loop slows to its idle pace.
constexpr int kStillFramesBeforeIdle = 3;
// Icons painted in each frame after the first picture (a few milliseconds each): the rest of the frame is the game's.
constexpr int kIconsPerFrame = 2;

platform::FirstAtlas page_atlas() {
    std::string file(static_cast<std::size_t>(snack_page_atlas_size()), '\0');
    if (file.empty()) return {};
    snack_page_atlas_take(file.data());
    return platform::restore_atlas_file(file);
}

// A file of the site fetched by the page (snack_file_fetch): asked for once, then taken once it is here.
struct SiteFile {
    enum class State { NotAsked, Coming, Here, Missing };
    explicit SiteFile(int which) : slot(which) {}
    int slot;
    State state = State::NotAsked;
    std::string bytes;

    void ask() {
        if (state != State::NotAsked) return;
        state = State::Coming;
        snack_file_fetch(slot);
    }
    // True when the file came or could not come now.
    bool take() {
        if (state != State::Coming) return false;
        const int size = snack_file_size(slot);
        if (size == -1) return false;
        state = size < 0 ? State::Missing : State::Here;
        if (size >= 0) {
            bytes.resize(static_cast<std::size_t>(size));
            snack_file_take(slot, bytes.data());
        }
        return true;
    }
};

class WebGame {
public:
    // The system's wishes for less motion and the dark look, read again now and then: the game follows a change.
    static void follow_system_look() {
        auto& settings = engine::Settings::global();
        settings.set("system.reduced_motion", platform::WebPlatform::media_matches("(prefers-reduced-motion: reduce)") ? "1" : "0");
        settings.set("system.dark", platform::WebPlatform::media_matches("(prefers-color-scheme: dark)") ? "1" : "0");
    }

    // The start in two steps, each a task of the page's own (start_scene() after start()): the first the context, the
    // renderer and the font, the second the engine and the first scene.
    bool start(std::string* error) {
        page_ = platform::WebPlatform::page_options(game::board::k_max_level);
        const platform::PageOptions& page = page_;
        for (const std::string& s : page.settings) engine::Settings::global().set_assignment(s);
        // What the system asks of the look: the player's choice in Settings, or --set, goes first.
        follow_system_look();
        for (const std::string& name : page.refused)
            engine::Log::warning("link: ?set=" + engine::Log::excerpt(name) + " refused: a link may not change this setting");
        if (!platform_.open(error)) return false;
        snack_mark("snack:context");
        const std::string scale_setting = engine::Settings::global().get("draw_scale", "auto");
        if (const auto choice = engine::DrawScale::parse_setting(scale_setting)) draw_scale_.force(choice->forced);
        else engine::Log::warning("web: draw_scale ignored: auto, or a share of full resolution (0.25 to 1)");
        std::string why;
        // The browser builds the first UI program in its GL process while the font and the scene are made here.
        renderer_.check_programs_late();
        if (!renderer_.init(platform::WebPlatform::gl_loader(), true, &why)) {
            *error = "the renderer cannot start: " + why;
            return false;
        }
        renderer_.particle_mesh = game::mesh::Crumbs;
        // Fewer triangles where the drawing buffer is below full size: the browser's GL may shade on the CPU.
        renderer_.set_lower_detail_offset(game::mesh::kLowerDetail);
        renderer_.set_completion_status(platform_.completion_status());
        // A board link's first picture has models: GL builds their programs while the font and the scene are made.
        if (page.board) renderer_.start_model_programs();
        snack_mark("snack:renderer");
        // No threads here: what the first picture needs is made before it, the rest in the frames after it
        // (the models and icons a picture shows when it first shows them, the rest a few a frame, Latin-1's
        // letters when a picture shows one).
        first_atlas_missing_ = !load_first_font();
        for (std::uint32_t cp : render::Font::codepoints(render::Font::Coverage::Basic)) basic_letters_.insert(cp);
        snack_mark("snack:font");
        return true;
    }
    void start_scene() {
        const platform::PageOptions& page = page_;
        sdk::set_vibration_device(std::make_shared<platform::WebVibrationDevice>());
        // The events go where the desktop's file would be: under a key of the page's storage.
        sdk::analytics::set_analytics(std::make_shared<platform::StorageAnalytics>(platform::WebPlatform::local_storage()));
        game::reset_run_state();
        engine_ = std::make_unique<engine::Engine>(
            platform_, game::make_build_table(),
            std::make_unique<platform::StoragePrefBackend>(platform::WebPlatform::local_storage()));
        engine_->set_render([this] { render_step(); });
        platform_.tab_leaves = [this](bool backwards) { return engine_ && engine_->focus().tab_leaves(backwards); };
        // The lab's and the desktop's start of a run, so a level and a seed give the board the lab reports.
        linked_board_ = page.board.has_value();
        game::start_run(*engine_, page.board ? kGameplayScene : kMenuScene,
                        page.board ? std::optional<int>(page.board->level) : std::nullopt, page.seed,
                        game::RunLevel::ThisRunOnly);
        snack_mark("snack:scene");
    }

    double next_look_check_ = 0.0;
    void frame() {
        if (stopped_) return;
        // Without the site's first atlas the first picture is built from the font's file by the deferred module's
        // code: the game starts once it is joined (the page's loader fetches it now and says so if it cannot).
        if (first_atlas_missing_) {
            if (!snack_deferred_joined()) return;
            first_atlas_missing_ = false;
            wait_for_font_file();
        }
        // Sound starts once the first picture is up, as on the desktop (the page's audio stays suspended until a
        // tap anyway): making its audio context is not needed to see the game.
        if (frames_drawn_ > 0 && !audio_started_) {
            audio_started_ = true;
            platform_.start_audio(engine_->audio());
            // The programs of later pictures, built by the browser's GL while the first program goes on drawing:
            // how each went is asked only once it is built, so the page never waits for a build.
            renderer_.start_split_programs();
            renderer_.start_model_programs();
        }
        renderer_.poll_programs(platform_.now());
        // A change of the system's look (a phone turned to its night look) is taken up within a couple of seconds.
        if (platform_.now() >= next_look_check_) {
            next_look_check_ = platform_.now() + 2.0;
            follow_system_look();
        }
        // The font's file and the rest of the first atlas come after the first picture (sooner when that picture
        // needs them: the first atlas could not be used, or it shows a letter of the rest).
        if (frames_drawn_ > 0) {
            if (!later_letters_.empty()) atlas_rest_.ask();
            font_file_.ask();
        }
        take_font_file();
        take_atlas_rest();
        if (font_file_.state == SiteFile::State::Here && font_wanted_) {
            load_font(*font_wanted_);
            font_wanted_.reset();
        }
        if (platform_.take_flush_request()) engine_->flush_prefs();
        if (platform_.take_redraw_request()) force_draw_ = true;
        if (platform_.take_link_request()) open_link();
        const bool input = platform_.take_input();
        // A button or a move from the page's accessible layer runs as a click or a swipe would, before the step.
        const bool asked = access_.run_requests(engine_->accessibility());
        drew_ = false;
        const double began = platform_.now();
        // A picture drawn lowered that has stood still for a while is drawn once more, sharp.
        sharp_now_ = draw_scale_.sharp_still_due(began);
        if (sharp_now_) force_draw_ = true;
        engine_->step();
        snack_stepped();
        // The scale for the next picture, from this one's time; the drawing buffer changes only when one is drawn.
        if (drew_ && sharp_now_) draw_scale_.drawn_sharp(began);
        else if (drew_) draw_scale_.drawn(began);
        else draw_scale_.skipped();
        sharp_now_ = false;
        if (linked_board_ && left_linked_board()) {
            linked_board_ = false;
            platform::WebPlatform::forget_board_link();
        }
        // Late art while the page is otherwise still; the loop stays at animation-frame pace until it is done. Not
        // in the call that drew the first picture: the page shows a picture only once that call has returned.
        const bool first_picture_now = drew_ && frames_drawn_ == 1;
        const bool art_left = first_picture_now || make_late_art();
        // The accessible layer comes after the first picture; the tree is read again only when something changed.
        if (frames_drawn_ > 0 && !first_picture_now) {
            access_.start(engine_->accessibility(), [this] { platform_.wake(); });
            access_.sync(engine_->accessibility(), drew_, input || asked, engine_->screen_size(), platform_.css_to_px());
        }
        const bool files_coming =
            font_file_.state == SiteFile::State::Coming || atlas_rest_.state == SiteFile::State::Coming;
        // A tree the page has not had yet keeps the loop at its pace until it is sent.
        if (input || drew_ || art_left || asked || access_.waiting() || files_coming) still_frames_ = 0;
        else if (still_frames_ < kStillFramesBeforeIdle) ++still_frames_;
        platform_.set_idle(still_frames_ >= kStillFramesBeforeIdle);
    }

    // Shown in the page instead of the game; no frame runs after it.
    void stop(const std::string& why) {
        stopped_ = true;
        engine::Log::error("snackstack: " + why);
        snack_fatal(("Snack Stack cannot start: " + why).c_str());
        platform::WebPlatform::stop_loop();
    }
    bool stopped() const { return stopped_; }

private:
    // The first atlas from the site's file, without the font; false when it cannot be used (then it is built in the
    // page once the font's file is here, and text waits for it: wait_for_font_file).
    bool load_first_font() {
        auto font = std::make_unique<render::Font>();
        first_atlas_ = page_atlas();
        if (font->load_baked(first_atlas_.record, platform::kEmbeddedFontName, platform::site_font_made_from(),
                             render::Font::Coverage::Basic)) {
            snack_atlas_from("baked");
            renderer_.set_font(std::move(font));
            later_letters_.insert(first_atlas_.later.begin(), first_atlas_.later.end());
            return true;
        }
        return false;
    }
    void wait_for_font_file() {
        first_atlas_ = {};
        engine::Log::warning("render: the site's atlas is missing or not this font's: text waits for the font's file");
        font_wanted_ = render::Font::Coverage::Basic;
        font_file_.ask();
    }
    // The first atlas made whole with its rest; else built in the page from the font's file.
    void take_atlas_rest() {
        if (!atlas_rest_.take()) return;
        if (!later_letters_.empty()) {
            const std::string whole = atlas_rest_.state == SiteFile::State::Here
                                          ? platform::complete_atlas(first_atlas_, atlas_rest_.bytes)
                                          : std::string();
            auto font = std::make_unique<render::Font>();
            if (font->load_baked(whole, platform::kEmbeddedFontName, platform::site_font_made_from(),
                                 render::Font::Coverage::Basic)) {
                // (An atlas from the font would have emptied later_letters_: none is in use yet.)
                renderer_.set_font(std::move(font));
                snack_atlas_rest_was("here");
            } else {
                engine::Log::warning("render: the rest of the site's atlas did not come or does not fit it: the atlas "
                                     "is built in the page from the font's file");
                snack_atlas_rest_was("missing");
                if (!full_font_) font_wanted_ = render::Font::Coverage::Basic;
                font_file_.ask();
            }
            later_letters_.clear();
            force_draw_ = true;
        }
        first_atlas_ = {};
        atlas_rest_.bytes.clear();
    }
    // Whether the picture shows a letter whose texels have not come yet: it waits for them (asking for them now).
    bool waits_for_letters(const render::SceneView& view) {
        if (later_letters_.empty()) return false;
        for (const render::UiItem& it : view.ui)
            for (std::uint32_t cp : render::Font::decode_utf8(it.text))
                if (later_letters_.count(cp)) {
                    atlas_rest_.ask();
                    return atlas_rest_.state == SiteFile::State::Coming;
                }
        return false;
    }
    void load_font(render::Font::Coverage coverage) {
        std::string why;
        auto font = std::make_unique<render::Font>();
        // The bytes the build checked when it baked the first atlas (take_font_file() took no others).
        if (font->load_built_in(font_bytes_, platform::kEmbeddedFontName, &why, coverage, {})) {
            if (coverage == render::Font::Coverage::Basic) snack_atlas_from("built");
            renderer_.set_font(std::move(font));
            later_letters_.clear(); // an atlas built from the font has every letter of its coverage
            force_draw_ = true;
        } else {
            engine::Log::warning("render: " + why);
        }
    }
    void take_font_file() {
        if (!font_file_.take()) return;
        if (font_file_.state == SiteFile::State::Missing) {
            engine::Log::warning("render: the font's file did not come: Latin-1's letters are drawn as replacements");
            snack_font_file_was("missing");
            return;
        }
        std::vector<unsigned char> bytes(font_file_.bytes.begin(), font_file_.bytes.end());
        font_file_.bytes.clear();
        // The glyph reader follows the font's offsets unchecked: only the build's own bytes (their SHA-256), and only
        // once their tables pass the desktop's checks.
        if (std::string why = platform::site_font_refusal(bytes, platform::site_font_sha256()); !why.empty()) {
            engine::Log::warning("render: the site's font file is " + why + ": not used");
            font_file_.state = SiteFile::State::Missing;
            snack_font_file_was("refused");
            return;
        }
        font_bytes_ = std::move(bytes);
        snack_font_file_was("here");
    }
    // The full atlas, made the first time a picture shows a letter the first one lacks (once the font's file is here:
    // until then the first atlas draws its replacement glyph).
    void load_full_font_if_shown(const render::SceneView& view) {
        if (full_font_) return;
        for (const render::UiItem& it : view.ui)
            for (std::uint32_t cp : render::Font::decode_utf8(it.text))
                if (!basic_letters_.count(cp)) {
                    full_font_ = true;
                    if (font_file_.state == SiteFile::State::Here) load_font(render::Font::Coverage::Full);
                    else font_wanted_ = render::Font::Coverage::Full;
                    font_file_.ask();
                    return;
                }
    }

    // Painted on first use: nothing is drawn without the art it shows. True if it was painted now.
    bool paint_icon(int id) {
        if (id <= 0 || id > game::sprite::kLastIcon || engine::SpriteRegistry::global().find(id)) return false;
        engine::SpriteRegistry::global().set(id, game::art::make_icon(id, kIconSize));
        return true;
    }
    // The models a picture draws that nobody made yet: true if there were some, all made now.
    bool make_shown_meshes(const render::SceneView& view) {
        engine::MeshRegistry& meshes = engine::MeshRegistry::global();
        bool made = false;
        auto need = [&](int id) {
            if (meshes.find(id)) return;
            meshes.set(id, game::art::make_mesh(id));
            made = true;
        };
        for (const render::MeshItem& m : view.meshes) need(m.mesh);
        if (!view.particles.empty()) need(game::mesh::Crumbs);
        return made;
    }
    // One piece of the art not made before the first picture: a model a frame first (all of them in the frame that
    // also made the audio context was the longest task after the first picture: a tap then waits for it), then
    // kIconsPerFrame icons, then the lower-detail models.
    // True while some is left.
    bool make_late_art() {
        if (frames_drawn_ == 0) return true;
        const std::vector<int>& ids = game::art::mesh_ids();
        engine::MeshRegistry& meshes = engine::MeshRegistry::global();
        for (; next_mesh_ < ids.size(); ++next_mesh_)
            if (!meshes.find(ids[next_mesh_])) {
                meshes.set(ids[next_mesh_], game::art::make_mesh(ids[next_mesh_]));
                ++next_mesh_;
                return true;
            }
        for (int painted = 0; next_icon_ <= game::sprite::kLastIcon && painted < kIconsPerFrame; ++next_icon_)
            painted += paint_icon(next_icon_) ? 1 : 0;
        if (next_icon_ <= game::sprite::kLastIcon) return true;
        // Last, a model a frame, the lower-detail ones (a smaller drawing buffer draws those once they are here).
        for (; next_lower_ < ids.size(); ++next_lower_) {
            const int id = ids[next_lower_] + game::mesh::kLowerDetail;
            if (ids[next_lower_] == game::mesh::Crumbs || meshes.find(id)) continue;
            meshes.set(id, game::art::make_mesh(id));
            ++next_lower_;
            return true;
        }
        return false;
    }

    // Another link opened in this tab (only the address's hash changed): its board, as a first visit opens one.
    void open_link() {
        const platform::PageOptions page = platform::WebPlatform::page_options(game::board::k_max_level);
        if (!page.board) return;
        linked_board_ = true;
        game::start_run(*engine_, kGameplayScene, page.board->level, page.seed, game::RunLevel::ThisRunOnly);
    }

    // Whether the player left the board a link opened (the menu, or what follows the finished board), once the
    // scene it led to is up: the shop and back are still the visit.
    bool left_linked_board() const {
        return !engine_->scenes().load_pending() && !game::Game_Manager::Instance().Board_Visit;
    }

    // The screen's title (the menu's, or that of the panel up) is drawn by the page, as text of the page (its
    // heading), where it can (platform::take_page_heading); else by the game. What the page is to show is kept for
    // the drawing (send_page_heading).
    void take_page_heading(render::SceneView& view) {
        heading_ = platform::take_page_heading(view, renderer_.font(), static_cast<float>(1.0 / platform_.css_to_px()));
    }
    void send_page_heading() {
        const platform::PageHeading& h = heading_;
        snack_page_heading(h.shown, h.text.c_str(), h.x, h.baseline, h.px, h.colour.x, h.colour.y, h.colour.z, h.shadow, h.offset);
    }

    void render_step() {
        if (platform_.drawing_paused()) return;
        if (frames_drawn_ == 0) snack_mark("snack:stepped");
        render::SceneView view = render::collect_view(*engine_);
        if (frames_drawn_ == 0) snack_mark("snack:view");
        // Art the picture shows and nobody made yet is made now, and the view taken again with it.
        bool missing = make_shown_meshes(view);
        for (const render::UiItem& it : view.ui) missing |= paint_icon(it.sprite);
        if (missing) {
            view = render::collect_view(*engine_);
            if (frames_drawn_ == 0) snack_mark("snack:art");
        }
        load_full_font_if_shown(view);
        take_page_heading(view);
        // Its letters or none: a picture is not drawn with blanks where the rest of the first atlas goes.
        if (waits_for_letters(view)) return;
        const std::uint64_t sig = heading_.signature(view.signature());
        // The canvas keeps its last picture: an unchanged scene is not drawn again.
        if (!force_draw_ && sig == last_signature_) return;
        // Asked as late as can be, so the browser's GL has built the program meanwhile.
        if (std::string why; frames_drawn_ == 0 && !renderer_.programs_ready(&why)) {
            stop("the renderer cannot start: " + why);
            return;
        }
        const float scale = sharp_now_ ? draw_scale_.full_scale() : draw_scale_.scale();
        platform_.set_draw_scale(scale);
        renderer_.draw(view, platform_.drawing_size());
        send_page_heading();
        last_signature_ = sig;
        force_draw_ = false;
        drew_ = true;
        ++frames_drawn_;
        snack_frame_drawn(scale);
    }

    platform::PageOptions page_;
    platform::WebPlatform platform_;
    platform::WebAccess access_;
    render::Renderer renderer_;
    // Lower while frames are over budget: a phone's whole screen is more than its GPU (or the CPU shading for it)
    // may fill in a frame.
    engine::DrawScale draw_scale_{engine::DrawScale::steps_for(emscripten_get_device_pixel_ratio())};
    std::unique_ptr<engine::Engine> engine_;
    std::uint64_t last_signature_ = 0;
    platform::PageHeading heading_;
    bool sharp_now_ = false; // this step draws the still picture at full scale
    bool force_draw_ = true;
    bool drew_ = false;
    int still_frames_ = 0;
    int frames_drawn_ = 0;
    std::unordered_set<std::uint32_t> basic_letters_;
    bool full_font_ = false;
    SiteFile font_file_{0};
    SiteFile atlas_rest_{1};
    std::vector<unsigned char> font_bytes_;
    // The first atlas until its rest came, and the letters whose texels that rest brings.
    platform::FirstAtlas first_atlas_;
    std::unordered_set<std::uint32_t> later_letters_;
    std::optional<render::Font::Coverage> font_wanted_;
    bool audio_started_ = false;
    bool stopped_ = false;
    bool first_atlas_missing_ = false;
    std::size_t next_mesh_ = 0; // in game::art::mesh_ids()
    std::size_t next_lower_ = 0; // the same, for the lower-detail models
    // A board link opened the board in play, and the page's address still names it.
    bool linked_board_ = false;
    int next_icon_ = 1;
};

WebGame* g_game = nullptr;
int g_start_step = 0;

} // namespace

// The start's later steps, each called in a task of its own (snack_next_task).
extern "C" EMSCRIPTEN_KEEPALIVE void snack_start_step() {
    WebGame& game = *g_game;
    if (g_start_step++ == 0) {
        game.start_scene();
        snack_next_task();
        return;
    }
    // The first frame at once rather than at the next animation frame: the page is waiting for it.
    game.frame();
    if (!game.stopped()) platform::WebPlatform::run_loop([] { g_game->frame(); });
}

int main() {
    snack_mark("snack:main");
    static WebGame game; // lives as long as the page: main returns, the loop goes on
    std::string error;
    if (!game.start(&error)) {
        game.stop(error);
        return 1;
    }
    g_game = &game;
    snack_next_task();
    return 0;
}
