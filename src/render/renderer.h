// The GLES2 renderer: draws a SceneView - lit models through the main camera, crumb particles, then the UI.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/font.h"
#include "render/gl.h"
#include "render/mipmaps.h"
#include "render/scene_view.h"
#include "render/ui_quads.h"

namespace render {

struct RenderStats {
    int draw_calls = 0;
    int triangles = 0;
    int meshes_uploaded = 0; // this frame
};

// Drawing rules for UI, in screen pixels with u = the UI scale (engine::ui_scale):
// - Image with sprite 0: a rounded panel in its colour (square corners when it covers the screen).
// - Image with a sprite, no button: the sprite fitted into the rect, keeping its aspect, tinted by the colour.
// - Image with a button: a rounded face in the colour with a darker lip below it (the face sinks while
//   the pointer is held on it; dimmed when not interactable); its sprite, if any, is laid over the face
//   in white, beside the caption when there is one.
// - fill_amount < 1 shows the left part (Horizontal) or a clockwise sector from twelve o'clock (Radial).
// - Text: centred in its rect at font_size x u pixels, wrapped at spaces, shrunk to fit, with a soft shadow.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs the context current; false with `error` set when GL is unusable. Text needs a font as well.
    bool init(GlLoader loader, bool es_context, std::string* error);
    // Before init(): init only asks GL to build the first UI program and its outcome is asked for by
    // programs_ready() (or the first draw). Where GL runs in another process (a browser), it builds the
    // program while the caller does other work, instead of the caller waiting for it in init().
    void check_programs_late() { late_program_check_ = true; }
    // Whether the first UI program was built; false with `error` set (the first draw then draws nothing).
    bool programs_ready(std::string* error) { return !ready_ || ui_program_ready(kAllKinds, error); }
    // Takes a loaded font (it may have been made on another thread) and uploads its atlas, one byte a texel, with
    // `levels` if they are field_levels() of that atlas (made on that thread too), else made here.
    void set_font(std::unique_ptr<Font> font, std::vector<MipLevel> levels = {});
    // Whether the atlas's texture has its levels (text far below the atlas's size drawn from them), or one level,
    // with nothing to make where the font is handed over on the thread that draws (the browser's page, where it is
    // the default). Before set_font().
    enum class FontTexture { WithLevels, OneLevel };
    void set_font_texture(FontTexture kind) { font_texture_ = kind; }
    // Loads and sets the font at `path` (empty: Font::find_default()); false with `error` set.
    bool load_font(const std::string& path, std::string* error);
    // Frees the GL objects (the context must still be current).
    void release();

    // The registry mesh each particle is drawn with (scaled to the particle's size); 0 draws none.
    int particle_mesh = 0;

    void draw(const SceneView& view) { draw(view, view.screen); }
    // Draws into a `target`-sized framebuffer, the view's screen stretched over it: a drawing buffer smaller than
    // the screen shades fewer pixels, with the same layout, and soft edges at least one of its pixels wide.
    void draw(const SceneView& view, glm::ivec2 target);
    // Gets the UI's split programs and their shader variants ready (for after the first picture is up):
    // without it the second picture builds them.
    void warm_up();
    // Where GL builds programs in another process (a browser): asks GL to build the models' programs, or the UI's
    // split ones, and asks how that went only once GL is done (poll_programs), so the caller never waits for a
    // build. Until both split programs are in, the first UI program goes on drawing every picture (a picture with a
    // fill, which that program leaves out, takes them at once); a picture with models takes theirs at once too.
    void start_model_programs();
    void start_split_programs();
    // Whether GL can say a program's build is done without waiting for it (KHR_parallel_shader_compile's
    // completion status, enabled by the platform): then poll_programs asks that. Without it a build is taken as done
    // kLaterProgramWait seconds after it was asked for.
    void set_completion_status(bool on) { completion_status_ = on; }
    static constexpr double kLaterProgramWait = 1.0;
    // Once a frame, `now` in seconds: takes in at most one program whose build is done. True while some are left.
    bool poll_programs(double now);
    // Programs asked for and not taken in yet.
    int programs_building() const;
    // Waits until GL has done everything asked of it.
    void finish() {
        if (ready_) gl_.Finish();
    }
    // The default framebuffer as RGBA, rows bottom first.
    std::vector<std::uint8_t> read_pixels(glm::ivec2 size);

    const RenderStats& stats() const { return stats_; }
    // Whether UI hidden under later opaque shapes is left out (the picture is the same; on by default).
    void set_hide_covered(bool on) { hide_covered_ = on; }
    // In a drawing buffer below full size, a model whose id + `offset` the registry holds is drawn with that one (the
    // game's lower-detail models: fewer triangles where fewer pixels show them). 0, the default: never. At full size
    // the picture is the one without it.
    void set_lower_detail_offset(int offset) { lower_detail_offset_ = offset; }
    // Whether whole models take the program without bites (the picture is the same; on by default).
    void set_whole_models_program(bool on) { whole_program_ = on; }
    // Whether a texture holds sprite `id` at `revision` (uploaded by a draw that showed it, and not released since).
    bool holds_sprite(int id, std::uint32_t revision) const {
        auto it = sprites_.find(id);
        return revision != 0 && it != sprites_.end() && it->second.revision == revision;
    }
    bool has_font() const { return font_ && font_->loaded(); }
    const Font* font() const { return font_.get(); }
    const std::string& renderer_name() const { return gl_name_; }

private:
    struct GpuMesh {
        GLuint vbo = 0, ibo = 0;
        GLsizei count = 0;
        std::uint32_t revision = 0;
    };
    struct GpuTexture {
        GLuint id = 0;
        int width = 0, height = 0;
        std::uint32_t revision = 0;
    };
    // One UI draw: a run of shapes (texture 0) or of pictures on one texture.
    struct Batch {
        GLuint texture;
        std::size_t first_quad, quads;
    };

    // A program GL was asked to compile and link; finish_program() asks how that went (and GL waits for it).
    struct Linking {
        GLuint program = 0, vs = 0, fs = 0;
    };
    Linking start_program(const char* vs, const char* fs, const std::vector<const char*>& attributes,
                          const std::string& defines);
    // The linked program, or 0 with `error` set from the stage or link that failed.
    GLuint finish_program(const Linking& l, std::string* error);
    // Deletes a program GL was asked to build, without asking how that went.
    void drop(Linking& l);
    GLuint compile(const char* vs, const char* fs, const std::vector<const char*>& attributes, std::string* error,
                   const std::string& defines = "");
    void add_quad_vertices(GLuint texture, const UiVertex (&v)[4]);
    // RGBA with its levels (for power-of-two sides: `levels`, else made on the CPU, or by GL in a browser),
    // linear filtering, clamped.
    void upload_ui_texture(GLuint id, const std::vector<std::uint8_t>& rgba, int width, int height,
                           const std::vector<MipLevel>* levels = nullptr);
    const GpuMesh* mesh(int id);
    const GpuTexture* sprite_texture(int id);
    // The models' programs: whole pieces, and bitten ones that leave fragments out (see kMeshFs).
    struct MeshProgram {
        GLuint id = 0;
        GLint mvp = -1, normal = -1, tint = -1, light = -1, cut = -1;
        GLint bites[kMaxBites] = {-1, -1, -1, -1, -1, -1, -1, -1};
    };
    enum { kWhole = 0, kBitten = 1 };
    // Compiles the models' programs on first use; false (logged once) when GL refuses one.
    bool mesh_program_ready();
    void draw_models(const SceneView& view);
    void draw_ui(const SceneView& view);
    void quad(engine::ScreenRect r, engine::Vec4 colour, float radius, float mode, GLuint texture,
              engine::Vec4 uv = {0, 0, 1, 1}, float soft = 1.0f, int fill = 0, float amount = 1.0f);
    void text(const UiItem& item, float u);
    void flush_ui();

    Gl gl_;
    bool ready_ = false;
    std::string gl_name_;
    enum { kShapes = 0, kPictures = 1, kAllKinds = 2 };
    bool ui_program_ready(int k, std::string* error);
    bool split_programs_ready();
    // The UI vertex layout on attributes 0..5, from the bound array buffer.
    void enable_ui_attributes();
    MeshProgram mesh_programs_[2];
    GLuint ui_programs_[3] = {0, 0, 0};
    int ui_pictures_ = 0; // UI pictures drawn: the first with kAllKinds
    bool split_failed_ = false;
    bool late_program_check_ = false;
    // Programs GL is building for later pictures (start_*_programs): the split UI ones by kShapes and kPictures, the
    // models' by kWhole and kBitten; when each was asked for (poll_programs' clock, set at its first call after).
    Linking split_linking_[2];
    Linking mesh_linking_[2];
    double later_asked_at_ = -1.0;
    bool completion_status_ = false;
    GLuint finish_mesh_program(int k, std::string* error);
    Linking first_ui_;          // the first UI program while its outcome is not asked for yet
    bool first_ui_failed_ = false;
    bool mesh_program_failed_ = false;
    GLint u_proj_[3] = {-1, -1, -1}, u_tex_[3] = {-1, -1, -1};
    GLuint ui_vbo_ = 0, ui_ibo_ = 0, white_ = 0, font_tex_ = 0;
    std::map<int, GpuMesh> meshes_;
    std::map<int, GpuTexture> sprites_;
    std::vector<UiQuad> ui_quads_;
    std::vector<UiVertex> ui_vertices_;
    bool hide_covered_ = true;
    bool whole_program_ = true;
    int lower_detail_offset_ = 0;
#ifdef __EMSCRIPTEN__
    FontTexture font_texture_ = FontTexture::OneLevel; // the page hands the font over on the thread that draws
#else
    FontTexture font_texture_ = FontTexture::WithLevels;
#endif
    std::vector<Batch> batches_;
    std::unique_ptr<Font> font_;
    RenderStats stats_;
    glm::ivec2 screen_{0};
    // Screen pixels in one framebuffer pixel: 1 at full resolution, more in a smaller drawing buffer.
    float edge_ = 1.0f;
};

} // namespace render
