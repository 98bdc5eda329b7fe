// GL resources and the per-frame drawing of models, particles and UI.
#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/sprite.h"
#include "engine/stable_sort.h"
#include "render/frame_math.h"
#include "render/mipmaps.h"

namespace render {
using engine::Mat4;
using engine::ScreenRect;
using engine::Vec3;
using engine::Vec4;

namespace {

// Draws a SceneView through OpenGL: models and particles with depth testing first, then the UI
// blended over them in list order. init() has to succeed before draw(), set_font(), warm_up() or
// release() do any GL work. Meshes and sprites are uploaded when first drawn and again when their
// registry revision changes. UI items become quads in ui_quads_, through quad() and text(), and
// flush_ui() turns that list into one vertex buffer and one draw call for each run of equal
// textures. Programs are linked as late as possible, and failures of the models' and the split UI
// programs are remembered, so they are not tried again every frame.
constexpr std::size_t kMaxUiQuads = 8192;

// Lighting is per vertex: the models are finely enough divided, and it keeps software rasterisers fast.
const char* kMeshVs = R"(
attribute vec3 a_pos;
attribute vec3 a_normal;
attribute vec4 a_colour;
uniform mat4 u_mvp;
uniform mat3 u_normal;
uniform vec4 u_tint;
uniform vec3 u_light;
varying vec4 v_colour;
varying vec2 v_plane;
void main() {
    v_plane = a_pos.xz;
    vec3 n = normalize(u_normal * a_normal);
    float diffuse = max(dot(n, u_light), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    vec3 base = clamp(a_colour.rgb * u_tint.rgb, 0.0, 1.0);
    vec3 ambient = mix(vec3(0.40, 0.36, 0.38), vec3(0.66, 0.64, 0.62), sky);
    vec3 lit = base * (ambient + vec3(0.62, 0.60, 0.55) * diffuse);
    v_colour = vec4(lit, a_colour.w * u_tint.w);
    gl_Position = u_mvp * vec4(a_pos, 1.0);
}
)";

// A bitten model leaves out the fragments inside its bite circles (x, z, radius squared in its own x-z
// plane; radius 0 is no circle). Its faces are then drawn from both sides, and the inner sides seen
// through the notch wear the cut colour, so the piece reads as solid rather than hollow. Whole models
// (the table, the cells, every piece not yet eaten) have a program of their own without the loop: a software
// rasteriser runs all eight circles for every pixel, and a shader that may discard loses the early depth
// test, so the table under the board cost its whole screen of pixels twice over.
const char* kMeshFs = R"(
varying vec4 v_colour;
varying vec2 v_plane;
#if BITES
uniform vec3 u_bites[8];
uniform vec3 u_cut;
#endif
void main() {
#if BITES
    for (int i = 0; i < 8; ++i) {
        vec2 d = v_plane - u_bites[i].xy;
        if (dot(d, d) < u_bites[i].z) discard;
    }
    gl_FragColor = gl_FrontFacing ? v_colour : vec4(u_cut, v_colour.a);
#else
    gl_FragColor = v_colour;
#endif
}
)";

// The UI's programs: shapes (rounded rectangles with a soft edge, for panels, buttons and shadows) sample
// nothing; pictures (kind 1: a sprite, 2: distance-field text) share one program, the icons RGBA, the font one
// byte a texel, both with their levels; all kinds in one program (shapes sampling white, no fills) draws
// the first picture unless it shows a fill. A software rasteriser builds a variant of a program at its first
// draw with each texture state (5-10 ms each): the first picture builds one program's, and the split programs, cheaper
// per pixel, take over from the second picture (warm_up() builds theirs meanwhile). No branches: such a rasteriser runs every branch
// for every pixel. Fill 1: the left part up to `amount`; fill 2 and 3: a clockwise sector from twelve
// o'clock whose far edge points along (x, w) = (sin, cos) of its angle, 3 when that is past half a turn.
const char* kUiVs = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec2 a_local;
attribute vec4 a_colour;
attribute vec4 a_shape;
attribute vec4 a_extra;
uniform mat4 u_proj;
varying vec2 v_uv;
varying vec2 v_local;
varying vec4 v_colour;
varying vec4 v_shape;
varying vec4 v_extra;
void main() {
    v_uv = a_uv;
    v_local = a_local;
    v_colour = a_colour;
    v_shape = a_shape;
    v_extra = a_extra;
    gl_Position = u_proj * vec4(a_pos, 0.0, 1.0);
}
)";

const char* kUiFs = R"(
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec2 v_local;
varying vec4 v_colour;
varying vec4 v_shape;
varying vec4 v_extra;
void main() {
#if FILLS
    float fill = v_extra.x;
    float left = step(v_local.x / (2.0 * v_shape.x) + 0.5, v_extra.y);
    float right = step(0.0, v_local.x);
    float before = step(0.0, v_extra.y * v_local.y - v_extra.w * v_local.x);
    float sector = fill > 2.5 ? max(right, before) : right * before;
    float keep = fill < 0.5 ? 1.0 : (fill < 1.5 ? left : sector);
#else
    float keep = 1.0;
#endif
#if PICTURES
    vec4 t = texture2D(u_tex, v_uv);
    float ink = smoothstep(v_extra.y - v_extra.z, v_extra.y + v_extra.z, t.a);
    float picture = v_shape.w < 1.5 ? t.a : ink;
#endif
#if SHAPES
    vec2 q = abs(v_local) - (v_shape.xy - vec2(v_shape.z));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - v_shape.z;
    float shape = clamp(0.5 - d / v_extra.z, 0.0, 1.0);
#endif
#if PICTURES
    // Text takes its colour alone: the font's texture holds only the field (its colour channels read 0).
    vec3 paint = v_shape.w < 1.5 ? t.rgb : vec3(1.0);
#endif
#if SHAPES && PICTURES
    vec4 c = vec4(v_colour.rgb * paint, v_colour.a * keep * (v_shape.w < 0.5 ? shape : picture));
#elif PICTURES
    vec4 c = vec4(v_colour.rgb * paint, v_colour.a * keep * picture);
#else
    vec4 c = vec4(v_colour.rgb, v_colour.a * keep * shape);
#endif
    if (c.w <= 0.0) discard;
    gl_FragColor = c;
}
)";
// The UI program's attributes, and its three variants (indexed as Renderer's kShapes, kPictures, kAllKinds).
const std::vector<const char*> kUiAttributes = {"a_pos", "a_uv", "a_local", "a_colour", "a_shape", "a_extra"};
const std::vector<const char*> kMeshAttributes = {"a_pos", "a_normal", "a_colour"};
const char* mesh_defines(bool bites) { return bites ? "#define BITES 1\n" : "#define BITES 0\n"; }
// KHR_parallel_shader_compile's query (GLES2's header may not name it).
constexpr GLenum kCompletionStatus = 0x91B1;
const char* const kUiDefines[3] = {"#define SHAPES 1\n#define PICTURES 0\n#define FILLS 1\n",
                                   "#define SHAPES 0\n#define PICTURES 1\n#define FILLS 1\n",
                                   "#define SHAPES 1\n#define PICTURES 1\n#define FILLS 0\n"};

// The order matters: #version has to come before everything else, and the defines before the body
// whose #if lines read them. GLSL 1.20 has no precision qualifiers, so the desktop header defines
// them away. ES gives floats no default precision in a fragment shader, so one is declared there,
// high where the device offers it.
std::string shader_source(const char* body, bool es, bool fragment, const std::string& defines) {
    std::string s = es ? "#version 100\n" : "#version 120\n#define lowp\n#define mediump\n#define highp\n";
    s += defines;
    if (fragment)
        s += "#ifdef GL_ES\n#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\n"
             "precision mediump float;\n#endif\n#endif\n";
    return s + body;
}

// Only the colour is scaled; alpha is kept. A factor above 1 lightens, and the clamp stops 0.95 *
// 1.08 at 1.
Vec4 shade(Vec4 c, float k) { return Vec4(glm::clamp(Vec3(c) * k, Vec3(0.0f), Vec3(1.0f)), c.w); }

} // namespace

Renderer::Renderer() = default;
// The destructor does not call release(), so the owner calls it while the GL context is still
// current.
Renderer::~Renderer() = default;

// Starts both compiles and the link but asks for no result, since asking makes the caller wait for
// the driver. init() can go on with other work in between, and finish_program() collects the
// outcome. The returned names belong to the caller until they are passed there or deleted, as
// release() does.
Renderer::Linking Renderer::start_program(const char* vs, const char* fs, const std::vector<const char*>& attributes,
                                          const std::string& defines) {
    auto stage = [&](GLenum type, const char* body) -> GLuint {
        std::string src = shader_source(body, gl_.es, type == GL_FRAGMENT_SHADER, defines);
        const char* p = src.c_str();
        GLuint s = gl_.CreateShader(type);
        gl_.ShaderSource(s, 1, &p, nullptr);
        gl_.CompileShader(s);
        return s;
    };
    Linking l;
    l.vs = stage(GL_VERTEX_SHADER, vs);
    l.fs = stage(GL_FRAGMENT_SHADER, fs);
    l.program = gl_.CreateProgram();
    gl_.AttachShader(l.program, l.vs);
    gl_.AttachShader(l.program, l.fs);
    // Attribute numbers take effect at the next link, so they are bound before it. Attribute i
    // gets the place i in the list, and the vertex pointers set elsewhere rely on those numbers.
    for (std::size_t i = 0; i < attributes.size(); ++i)
        gl_.BindAttribLocation(l.program, static_cast<GLuint>(i), attributes[i]);
    gl_.LinkProgram(l.program);
    return l;
}

// Waits for the link and gives the program, or 0 with the reason in `error` when that is not null.
// The Linking is used up either way: its shaders are deleted here, and a failed program too, so
// the caller must drop the names.
GLuint Renderer::finish_program(const Linking& l, std::string* error) {
    GLint ok = 0;
    gl_.GetProgramiv(l.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        // A stage that did not compile says why; else the link does.
        char log[1024] = {};
        std::string why;
        for (GLuint s : {l.vs, l.fs}) {
            GLint compiled = 0;
            gl_.GetShaderiv(s, GL_COMPILE_STATUS, &compiled);
            if (compiled) continue;
            gl_.GetShaderInfoLog(s, sizeof log, nullptr, log);
            why = std::string("shader: ") + log;
            break;
        }
        if (why.empty()) {
            gl_.GetProgramInfoLog(l.program, sizeof log, nullptr, log);
            why = std::string("program: ") + log;
        }
        if (error) *error = why;
    }
    // A shader attached to a program is only marked for deletion and goes when the program does,
    // so this is right for a linked program as well.
    gl_.DeleteShader(l.vs);
    gl_.DeleteShader(l.fs);
    if (ok) return l.program;
    gl_.DeleteProgram(l.program);
    return 0;
}

void Renderer::drop(Linking& l) {
    if (!l.program) return;
    gl_.DeleteShader(l.vs);
    gl_.DeleteShader(l.fs);
    gl_.DeleteProgram(l.program);
    l = {};
}

GLuint Renderer::compile(const char* vs, const char* fs, const std::vector<const char*>& attributes, std::string* error,
                         const std::string& defines) {
    return finish_program(start_program(vs, fs, attributes, defines), error);
}

// The GL functions are loaded before any of them is called, and ready_ is set last, so the methods
// that test it stay idle after a failure. With late_program_check_ the first UI program is only
// started here: a link error then shows up in the first flush_ui() and not in this return value.
bool Renderer::init(GlLoader loader, bool es_context, std::string* error) {
    if (!gl_.load(loader, es_context, error)) return false;
    if (const GLubyte* name = gl_.GetString(GL_RENDERER)) gl_name_ = reinterpret_cast<const char*>(name);
    // The models' programs wait for the first picture with models: the menu a new player starts on has none (its
    // camera draws nothing). The split UI programs wait for the second picture (or warm_up()).
    if (late_program_check_) first_ui_ = start_program(kUiVs, kUiFs, kUiAttributes, kUiDefines[kAllKinds]);
    else if (!ui_program_ready(kAllKinds, error)) return false;

    gl_.GenBuffers(1, &ui_vbo_);
    gl_.GenBuffers(1, &ui_ibo_);
    // Filled through a pointer: the browser runs this before its first picture in the wasm's first tier, where
    // each call into a container is a real call.
    std::vector<std::uint16_t> idx(kMaxUiQuads * 6);
    std::uint16_t* at = idx.data();
    for (std::size_t q = 0; q < kMaxUiQuads; ++q, at += 6) {
        // Four corners make two triangles, 0 1 2 and 0 2 3; quad 1 gets 4 5 6 and 4 6 7. The last
        // quad starts at 8191 * 4 = 32764, so the highest index is 32767 and fits 16 bits. Raising
        // kMaxUiQuads above 16384 would wrap the indices.
        const auto b = static_cast<std::uint16_t>(q * 4);
        at[0] = b;
        at[1] = static_cast<std::uint16_t>(b + 1);
        at[2] = at[4] = static_cast<std::uint16_t>(b + 2);
        at[3] = b;
        at[5] = static_cast<std::uint16_t>(b + 3);
    }
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo_);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 2), idx.data(), GL_STATIC_DRAW);

    // A picture whose texture is missing is drawn white, in the pictures' texture state (2 x 2 and its level).
    const std::vector<std::uint8_t> white(2 * 2 * 4, 255);
    gl_.GenTextures(1, &white_);
    upload_ui_texture(white_, white, 2, 2);
    ready_ = true;
    return true;
}

void Renderer::set_font(std::unique_ptr<Font> font, std::vector<MipLevel> levels) {
    if (!ready_ || !font || !font->loaded()) return;
    font_ = std::move(font);
    if (!font_tex_) gl_.GenTextures(1, &font_tex_);
    // The distance field as it is, one byte a texel (the shader draws letters white with it for alpha): a quarter of
    // the memory of white RGBA texels, and nothing to convert before the upload.
    const int w = font_->atlas_width(), h = font_->atlas_height();
    const bool mip = font_texture_ == FontTexture::WithLevels && is_pot(w) && is_pot(h);
    if (mip && levels.empty()) levels = field_levels(font_->atlas(), w, h);
    gl_.BindTexture(GL_TEXTURE_2D, font_tex_);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, w, h, 0, GL_ALPHA, GL_UNSIGNED_BYTE, font_->atlas().data());
    GLint level = 0;
    if (mip)
        for (const MipLevel& l : levels)
            gl_.TexImage2D(GL_TEXTURE_2D, ++level, GL_ALPHA, l.width, l.height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, l.texels.data());
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The texture holds the texels now; the font keeps what lays text out.
    font_->drop_atlas_texels();
}

void Renderer::upload_ui_texture(GLuint id, const std::vector<std::uint8_t>& rgba, int width, int height,
                                 const std::vector<MipLevel>* levels) {
    gl_.BindTexture(GL_TEXTURE_2D, id);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // On the desktop the levels are made on the CPU: a software driver's own mipmap generation first builds and
    // compiles a blit program, about a tenth of a second before the first picture. A browser's GL makes them in
    // its own process, while the page's thread goes on.
    const bool mip = is_pot(width) && is_pot(height);
#ifdef __EMSCRIPTEN__
    constexpr bool gl_makes_levels = true;
#else
    constexpr bool gl_makes_levels = false;
#endif
    if (mip && gl_makes_levels && (!levels || levels->empty()) && gl_.GenerateMipmap) {
        gl_.GenerateMipmap(GL_TEXTURE_2D);
    } else if (mip) {
        std::vector<MipLevel> made;
        if (!levels || levels->empty()) levels = &(made = mip_chain(rgba.data(), rgba.size(), width, height));
        GLint level = 0;
        for (const MipLevel& l : *levels)
            gl_.TexImage2D(GL_TEXTURE_2D, ++level, GL_RGBA, l.width, l.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, l.texels.data());
    }
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// An empty path means the default font. When none is found or it does not load, the font in use
// stays as it was.
bool Renderer::load_font(const std::string& font_path, std::string* error) {
    std::string path = font_path.empty() ? Font::find_default() : font_path;
    if (path.empty()) {
        if (error) *error = "no DejaVu Sans font found: text is not drawn";
        return false;
    }
    auto f = std::make_unique<Font>();
    if (!f->load(path, error)) return false;
    set_font(std::move(f));
    return true;
}

void Renderer::release() {
    if (!ready_) return;
    for (Linking* l : {&first_ui_, &split_linking_[0], &split_linking_[1], &mesh_linking_[0], &mesh_linking_[1]}) drop(*l);
    for (auto& [id, m] : meshes_) {
        gl_.DeleteBuffers(1, &m.vbo);
        gl_.DeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : sprites_) gl_.DeleteTextures(1, &t.id);
    meshes_.clear();
    sprites_.clear();
    gl_.DeleteBuffers(1, &ui_vbo_);
    gl_.DeleteBuffers(1, &ui_ibo_);
    gl_.DeleteTextures(1, &white_);
    if (font_tex_) gl_.DeleteTextures(1, &font_tex_);
    for (MeshProgram& p : mesh_programs_) {
        if (p.id) gl_.DeleteProgram(p.id);
        p = {};
    }
    mesh_program_failed_ = false;
    for (GLuint& p : ui_programs_) {
        if (p) gl_.DeleteProgram(p);
        p = 0;
    }
    ui_pictures_ = 0;
    split_failed_ = false;
    ready_ = false;
}

// Gives the buffers of a mesh, uploading them when the registry's revision differs from the one
// stored. Null means an unknown id (revision 0) or data that is not valid or is empty, and the
// caller then skips the model. An upload leaves both of the mesh's buffers bound.
const Renderer::GpuMesh* Renderer::mesh(int id) {
    auto& reg = engine::MeshRegistry::global();
    std::uint32_t rev = reg.revision(id);
    if (rev == 0) return nullptr;
    GpuMesh& g = meshes_[id];
    if (g.revision == rev) return &g;
    const engine::MeshData* data = reg.find(id);
    if (!data || !data->valid() || data->empty()) return nullptr;
    std::vector<float> v;
    // Ten floats a vertex: position at 0, normal at 3, colour at 6. The stride and offsets in
    // draw_models() have to match this order.
    v.reserve(data->vertex_count() * 10);
    for (std::size_t i = 0; i < data->vertex_count(); ++i) {
        const Vec3 &p = data->positions[i], &n = data->normals[i];
        const Vec4& c = data->colours[i];
        v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, c.x, c.y, c.z, c.w});
    }
    if (!g.vbo) gl_.GenBuffers(1, &g.vbo);
    if (!g.ibo) gl_.GenBuffers(1, &g.ibo);
    gl_.BindBuffer(GL_ARRAY_BUFFER, g.vbo);
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data->indices.size() * 2), data->indices.data(),
                   GL_STATIC_DRAW);
    g.count = static_cast<GLsizei>(data->indices.size());
    // Stored only after the upload, so a mesh whose data was not valid is looked at again on the
    // next call.
    g.revision = rev;
    ++stats_.meshes_uploaded;
    return &g;
}

// Works like mesh(): the texture is refilled under the same GL name when the revision changes. On
// null a Sprite item falls back to a plain rounded rectangle, and a button goes without its icon.
const Renderer::GpuTexture* Renderer::sprite_texture(int id) {
    auto& reg = engine::SpriteRegistry::global();
    std::uint32_t rev = reg.revision(id);
    if (rev == 0) return nullptr;
    GpuTexture& t = sprites_[id];
    if (t.revision == rev) return &t;
    const engine::SpriteImage* img = reg.find(id);
    if (!img || !img->valid()) return nullptr;
    if (!t.id) gl_.GenTextures(1, &t.id);
    upload_ui_texture(t.id, img->rgba, img->width, img->height);
    t.width = img->width;
    t.height = img->height;
    t.revision = rev;
    return &t;
}

void Renderer::draw(const SceneView& view, glm::ivec2 target) {
    stats_ = {};
    if (!ready_) return;
    screen_ = view.screen;
    edge_ = target.x > 0 && target.x < view.screen.x ? static_cast<float>(view.screen.x) / static_cast<float>(target.x) : 1.0f;
    gl_.Viewport(0, 0, target.x, target.y);
    gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_.DepthMask(GL_TRUE);
    gl_.ClearColor(view.background.x, view.background.y, view.background.z, 1.0f);
    gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A camera over no models (the menu's) draws nothing of its own: the models' programs wait for a picture with some.
    if (view.has_camera && (!view.meshes.empty() || (particle_mesh && !view.particles.empty()))) draw_models(view);
    draw_ui(view);
}

GLuint Renderer::finish_mesh_program(int k, std::string* error) {
    MeshProgram& p = mesh_programs_[k];
    if (p.id) return p.id;
    if (mesh_program_failed_) {
        // The other one failed: this one is not used either.
        drop(mesh_linking_[k]);
        return 0;
    }
    if (mesh_linking_[k].program) {
        p.id = finish_program(mesh_linking_[k], error);
        mesh_linking_[k] = {};
    } else {
        p.id = compile(kMeshVs, kMeshFs, kMeshAttributes, error, mesh_defines(k == kBitten));
    }
    if (!p.id) {
        mesh_program_failed_ = true;
        engine::Log::error("render: the models cannot be drawn: " + (error ? *error : std::string()));
        for (MeshProgram& other : mesh_programs_) {
            if (other.id) gl_.DeleteProgram(other.id);
            other = {};
        }
        return 0;
    }
    p.mvp = gl_.GetUniformLocation(p.id, "u_mvp");
    p.normal = gl_.GetUniformLocation(p.id, "u_normal");
    p.tint = gl_.GetUniformLocation(p.id, "u_tint");
    p.light = gl_.GetUniformLocation(p.id, "u_light");
    if (k == kBitten) {
        p.cut = gl_.GetUniformLocation(p.id, "u_cut");
        for (std::size_t i = 0; i < kMaxBites; ++i)
            p.bites[i] = gl_.GetUniformLocation(p.id, ("u_bites[" + std::to_string(i) + "]").c_str());
    }
    return p.id;
}

bool Renderer::mesh_program_ready() {
    if (mesh_programs_[kBitten].id || mesh_program_failed_) return mesh_programs_[kBitten].id != 0;
    static_assert(kMaxBites == 8, "the models' fragment shader holds eight bite circles");
    std::string error;
    for (int k : {kWhole, kBitten})
        if (!finish_mesh_program(k, &error)) return false;
    return true;
}

void Renderer::start_model_programs() {
    if (!ready_ || mesh_program_failed_) return;
    for (int k : {kWhole, kBitten})
        if (!mesh_programs_[k].id && !mesh_linking_[k].program) {
            mesh_linking_[k] = start_program(kMeshVs, kMeshFs, kMeshAttributes, mesh_defines(k == kBitten));
            later_asked_at_ = -1.0;
        }
}

void Renderer::start_split_programs() {
    if (!ready_ || split_failed_) return;
    for (int k : {kShapes, kPictures})
        if (!ui_programs_[k] && !split_linking_[k].program) {
            split_linking_[k] = start_program(kUiVs, kUiFs, kUiAttributes, kUiDefines[k]);
            later_asked_at_ = -1.0;
        }
}

int Renderer::programs_building() const {
    int n = 0;
    for (const Linking* l : {&split_linking_[0], &split_linking_[1], &mesh_linking_[0], &mesh_linking_[1]})
        n += l->program ? 1 : 0;
    return n;
}

bool Renderer::poll_programs(double now) {
    if (!ready_ || programs_building() == 0) return false;
    if (later_asked_at_ < 0.0) later_asked_at_ = now;
    // The split programs first (every later picture draws with them), in the order GL was asked to build them.
    const Linking* next = nullptr;
    int k = 0;
    bool mesh = false;
    for (int i : {kShapes, kPictures})
        if (!next && split_linking_[i].program) next = &split_linking_[i], k = i;
    for (int i : {kWhole, kBitten})
        if (!next && mesh_linking_[i].program) next = &mesh_linking_[i], k = i, mesh = true;
    if (completion_status_) {
        GLint done = 0;
        gl_.GetProgramiv(next->program, kCompletionStatus, &done);
        if (!done) return true;
    } else if (now - later_asked_at_ < kLaterProgramWait) {
        return true;
    }
    std::string error;
    if (mesh) {
        finish_mesh_program(k, &error);
    } else if (!ui_program_ready(k, &error)) {
        split_failed_ = true;
        engine::Log::error("render: the UI keeps its first program: " + error);
    }
    return programs_building() > 0;
}

void Renderer::draw_models(const SceneView& view) {
    if (!mesh_program_ready()) return;
    gl_.Enable(GL_DEPTH_TEST);
    gl_.DepthFunc(GL_LEQUAL);
    gl_.Enable(GL_CULL_FACE);
    gl_.CullFace(GL_BACK);
    gl_.FrontFace(GL_CW); // see camera_view_projection: the engine's view is mirrored
    gl_.Disable(GL_BLEND);
    const Vec3 light = glm::normalize(Vec3(-0.35f, 1.0f, -0.55f));
    for (const MeshProgram& p : mesh_programs_) {
        gl_.UseProgram(p.id);
        gl_.Uniform3f(p.light, light.x, light.y, light.z);
    }
    gl_.EnableVertexAttribArray(0);
    gl_.EnableVertexAttribArray(1);
    gl_.EnableVertexAttribArray(2);

    int bound = -1, in_use = -1;
    bool culled_off = false;
    const bool lower = lower_detail_offset_ != 0 && edge_ > 1.0f;
    auto draw_one = [&](int id, const Mat4& model, Vec4 tint, const std::vector<Vec3>* bites = nullptr) {
        const GpuMesh* m = lower ? mesh(id + lower_detail_offset_) : nullptr;
        if (m) id += lower_detail_offset_;
        else m = mesh(id);
        if (!m) return;
        const bool bite = bites && !bites->empty();
        const int k = bite || !whole_program_ ? kBitten : kWhole;
        const MeshProgram& p = mesh_programs_[k];
        if (k != in_use) {
            gl_.UseProgram(p.id);
            in_use = k;
        }
        if (bite != culled_off) {
            if (bite) gl_.Disable(GL_CULL_FACE);
            else gl_.Enable(GL_CULL_FACE);
            culled_off = bite;
        }
        if (k == kBitten) {
            for (std::size_t i = 0; i < kMaxBites; ++i) {
                const Vec3 c = bite && i < bites->size() ? (*bites)[i] : Vec3(0.0f);
                gl_.Uniform3f(p.bites[i], c.x, c.y, c.z * c.z);
            }
            const Vec3 cut = glm::clamp(Vec3(tint) * 0.88f, Vec3(0.0f), Vec3(1.0f));
            gl_.Uniform3f(p.cut, cut.x, cut.y, cut.z);
        }
        if (bound != id) {
            gl_.BindBuffer(GL_ARRAY_BUFFER, m->vbo);
            gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ibo);
            const GLsizei stride = 10 * sizeof(float);
            gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
            gl_.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
            gl_.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
            bound = id;
        }
        Mat4 mvp = view.view_projection * model;
        glm::mat3 nm = glm::inverseTranspose(glm::mat3(model));
        gl_.UniformMatrix4fv(p.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
        gl_.UniformMatrix3fv(p.normal, 1, GL_FALSE, glm::value_ptr(nm));
        gl_.Uniform4f(p.tint, tint.x, tint.y, tint.z, tint.w);
        gl_.DrawElements(GL_TRIANGLES, m->count, GL_UNSIGNED_SHORT, nullptr);
        ++stats_.draw_calls;
        stats_.triangles += m->count / 3;
    };

    std::vector<const MeshItem*> opaque, clear;
    for (const MeshItem& m : view.meshes) (m.colour.w < 0.999f ? clear : opaque).push_back(&m);
    engine::stable_sort<const MeshItem*>(
        opaque, [](const MeshItem* const& a, const MeshItem* const& b) { return a->mesh < b->mesh; });
    for (const MeshItem* m : opaque) draw_one(m->mesh, m->model, m->colour, &m->bites);
    for (const ParticleItem& p : view.particles) {
        if (!particle_mesh) break;
        Mat4 model = glm::translate(Mat4(1.0f), p.position);
        model = glm::rotate(model, p.spin, glm::normalize(Vec3(0.3f, 1.0f, 0.5f)));
        model = glm::scale(model, Vec3(p.size));
        draw_one(particle_mesh, model, p.colour);
    }
    if (!clear.empty()) {
        engine::stable_sort<const MeshItem*>(
            clear, [](const MeshItem* const& a, const MeshItem* const& b) { return a->depth > b->depth; });
        gl_.Enable(GL_BLEND);
        gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl_.DepthMask(GL_FALSE);
        for (const MeshItem* m : clear) draw_one(m->mesh, m->model, m->colour, &m->bites);
        gl_.DepthMask(GL_TRUE);
    }
    gl_.Enable(GL_CULL_FACE);
    gl_.DisableVertexAttribArray(0);
    gl_.DisableVertexAttribArray(1);
    gl_.DisableVertexAttribArray(2);
}

// Queues one rectangle; nothing reaches GL before flush_ui(). `mode` is the kind kUiFs reads,
// `soft` the width of the edge in screen units, `fill` 0 for whole, 1 for left to right and 2 for
// a sector. Rectangles with no area or no alpha are dropped here, so callers may pass sizes that
// came out negative.
void Renderer::quad(ScreenRect r, Vec4 c, float radius, float mode, GLuint texture, Vec4 uv, float soft, int fill,
                    float amount) {
    if (r.w <= 0.0f || r.h <= 0.0f || c.w <= 0.0f) return;
    const float hw = r.w * 0.5f, hh = r.h * 0.5f;
    // A radius above half the shorter side would break the distance formula: 50 on a 100 x 20 bar
    // becomes 10, which gives round ends.
    radius = std::clamp(radius, 0.0f, std::min(hw, hh));
    const float xs[4] = {r.x, r.x + r.w, r.x + r.w, r.x};
    const float ys[4] = {r.y, r.y, r.y + r.h, r.y + r.h};
    const float us[4] = {uv.x, uv.z, uv.z, uv.x};
    const float vs[4] = {uv.w, uv.w, uv.y, uv.y}; // uv.y is the top row
    // A sector is told by the direction of its far edge (see kUiFs), worked out here once for the quad.
    float fill_kind = static_cast<float>(fill), edge_x = amount, edge_y = 0.0f;
    // A quarter gives turn = pi / 2 and the edge (1, 0). The shader's test is then y >= 0, and
    // together with x >= 0 it keeps the upper right quarter. Three quarters give (-1, 0), so y <=
    // 0 or x >= 0 is kept: everything but the upper left. Past half a turn the two tests are
    // joined by "or", hence kind 3.
    if (fill == 2) {
        const float turn = std::clamp(amount, 0.0f, 1.0f) * 6.2831853f;
        edge_x = std::sin(turn);
        edge_y = std::cos(turn);
        fill_kind = turn > 3.14159265f ? 3.0f : 2.0f;
    }
    UiVertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {xs[i], ys[i], us[i], vs[i], xs[i] - (r.x + hw), ys[i] - (r.y + hh), c.x, c.y, c.z, c.w, hw,
                hh, radius, mode, fill_kind, edge_x, std::max(soft, edge_), edge_y};
    // Texture 0 marks a shape, and flush_ui() picks the program by it. A picture without a texture
    // therefore gets white_ and never 0.
    add_quad_vertices(mode > 0.5f ? (texture ? texture : white_) : 0, v);
}

void Renderer::add_quad_vertices(GLuint texture, const UiVertex (&v)[4]) {
    // The index buffer reaches no further than kMaxUiQuads, so later quads are dropped. Those are
    // the ones that would lie on top.
    if (ui_quads_.size() >= kMaxUiQuads) return;
    UiQuad q;
    q.texture = texture;
    std::copy(std::begin(v), std::end(v), std::begin(q.v));
    ui_quads_.push_back(q);
}

// Lays out the text in its box and queues a quad for each glyph that has a bitmap.
// fitted_text_px() gives both the size and the lines, and everything after it is scaled from the
// atlas size to that size.
void Renderer::text(const UiItem& item, float u) {
    if (!font_ || !font_->loaded() || item.font_px <= 0.0f) return;
    const Font& font = *font_;
    const ScreenRect box = item.text_rect;
    std::vector<Font::Line> lines;
    const float px = fitted_text_px(font, item.text, item.font_px, box.w, box.h, &lines);
    const float scale = px / font.atlas_px();
    const float line_h = font.line_height() * scale;
    const float total = line_h * static_cast<float>(lines.size());
    // Glyph ink sits between the baseline and the ascent: centre that band, not the descent.
    const float ink = (font.ascent() * 0.72f) * scale;
    // The baseline of the top line, with y upwards. From the top of the centred block it goes down
    // one line, then up by half of what the ink leaves free. One line of height 20 with ink 14 in
    // a box from 0 to 40: 20 + 10 - 20 + 3 = 13, so the ink runs from 13 to 27, around the middle
    // at 20.
    float baseline = box.y + box.h * 0.5f + total * 0.5f - line_h + (line_h - ink) * 0.5f;
    // The softness in units of the distance field: a smaller scale packs more of the field into a
    // pixel and needs a wider step. With edge_ 1, 0.1 a pixel and scale 0.5 it is 0.12. The lower
    // limit keeps smoothstep's two edges apart, as it is undefined when they meet.
    const float smooth = std::clamp(0.6f * edge_ * font.sdf_per_pixel() / scale, 0.01f, 0.35f);
    // A lower threshold takes in more of the field around the outline, so small text comes out
    // slightly bolder.
    const float threshold = px < 20.0f ? 0.46f : 0.49f;
    const float shadow_off = std::max(1.0f, 2.5f * u);
    // The whole shadow goes first and all the letters after it, so that no letter's shadow falls
    // on its neighbour.
    for (int pass = 0; pass < 2; ++pass) {
        Vec4 colour = pass == 0 ? Vec4(0.0f, 0.0f, 0.0f, 0.28f * item.colour.w) : item.colour;
        float base = baseline;
        for (const Font::Line& line : lines) {
            float x = box.x + (box.w - line.width) * 0.5f + (pass == 0 ? shadow_off * 0.5f : 0.0f);
            float y = base - (pass == 0 ? shadow_off : 0.0f);
            auto cps = Font::decode_utf8(line.text);
            for (std::size_t i = 0; i < cps.size(); ++i) {
                const Font::Glyph& g = font.glyph(cps[i]);
                if (g.has_bitmap) {
                    ScreenRect q{x + g.x0 * scale, y + g.y0 * scale, (g.x1 - g.x0) * scale, (g.y1 - g.y0) * scale};
                    // Text uses the fill slot for its threshold (fill kind 0 keeps it out of the clipping).
                    const float xs[4] = {q.x, q.x + q.w, q.x + q.w, q.x};
                    const float ys[4] = {q.y, q.y, q.y + q.h, q.y + q.h};
                    const float us[4] = {g.u0, g.u1, g.u1, g.u0};
                    // v1 belongs to the lower edge and v0 to the upper, since y grows upwards here
                    // while the atlas has its top row first.
                    const float vs[4] = {g.v1, g.v1, g.v0, g.v0};
                    // Glyphs have no outline of their own, so the local position is 0. The half
                    // sizes are 1 because the fill formula divides by the half width even for fill
                    // 0.
                    UiVertex v[4];
                    for (int k2 = 0; k2 < 4; ++k2)
                        v[k2] = {xs[k2], ys[k2], us[k2], vs[k2], 0, 0, colour.x, colour.y, colour.z,
                                 colour.w, 1, 1, 0, 2.0f, 0.0f, threshold, smooth, 0.0f};
                    add_quad_vertices(font_tex_, v);
                }
                // A glyph without a bitmap, such as a space, still moves the pen on.
                x += g.advance * scale;
                if (i + 1 < cps.size()) x += font.kerning(cps[i], cps[i + 1]) * scale;
            }
            base -= line_h;
        }
    }
}

// Turns the items into quads in the order they are to be painted, shadows before what casts them,
// and then flushes. The list is emptied first, as it is kept between frames.
void Renderer::draw_ui(const SceneView& view) {
    ui_quads_.clear();
    const float u = view.ui_scale;
    const float w = static_cast<float>(view.screen.x), h = static_cast<float>(view.screen.y);
    if (!view.has_camera) {
        // The plain background: a soft glow towards the top and a few faint large dots.
        quad({0, 0, w, h}, shade(view.background, 0.85f), 0, 0, 0);
        quad({-w * 0.2f, h * 0.3f, w * 1.4f, h * 0.9f}, shade(view.background, 1.08f), w * 0.5f, 0, 0, {0, 0, 1, 1}, h * 0.35f);
        const float dot = std::max(w, h) * 0.06f;
        // Fixed steps taken modulo 1 scatter the dots without random numbers, so they stay put
        // from frame to frame: dot 0 lies at (0.137, 0.31) of the screen, dot 1 at about (0.755,
        // 0.065).
        for (int i = 0; i < 14; ++i) {
            float fx = std::fmod(0.137f + 0.618034f * static_cast<float>(i), 1.0f);
            float fy = std::fmod(0.31f + 0.7548f * static_cast<float>(i), 1.0f);
            quad({fx * w - dot, fy * h - dot, dot * 2, dot * 2}, Vec4(1, 0.9f, 0.75f, 0.06f), dot, 0, 0);
        }
    }
    for (const UiItem& it : view.ui) {
        const ScreenRect r = it.rect;
        const float small = std::min(r.w, r.h);
        // Amounts from 0.999 count as whole. This also keeps full items from calling for the split
        // programs on the first picture.
        const int fill = it.fill_amount < 0.999f ? (it.fill == engine::Image::Fill::Horizontal ? 1 : 2) : 0;
        switch (it.kind) {
        case UiItem::Kind::Panel: {
            if (it.outline > 0.0f) {
                // A frame: four rounded bars along the edges.
                const float t = std::min(it.outline, small * 0.5f), rr = t * 0.5f;
                quad({r.x, r.y + r.h - t, r.w, t}, it.colour, rr, 0, 0);
                quad({r.x, r.y, r.w, t}, it.colour, rr, 0, 0);
                // The side bars start and end half a thickness inside the rectangle, so their
                // round ends lie within the top and bottom bars.
                quad({r.x, r.y + t * 0.5f, t, r.h - t}, it.colour, rr, 0, 0);
                quad({r.x + r.w - t, r.y + t * 0.5f, t, r.h - t}, it.colour, rr, 0, 0);
                break;
            }
            // A panel that covers the screen, give or take half a unit, has square corners and no
            // shadow, as neither has anything to show against.
            const bool full = r.x <= 0.5f && r.y <= 0.5f && r.x + r.w >= w - 0.5f && r.y + r.h >= h - 0.5f;
            const float radius = full ? 0.0f : std::min(small * 0.5f, 36.0f * u + 4.0f);
            // A shadow would show through a faint panel, and under a part-filled one it would keep
            // the whole outline, so both go without.
            if (!full && fill == 0 && it.colour.w > 0.6f) {
                ScreenRect s{r.x, r.y - 8.0f * u, r.w, r.h};
                quad(s, Vec4(0, 0, 0, 0.18f * it.colour.w), radius, 0, 0, {0, 0, 1, 1}, 18.0f * u + 1.0f);
            }
            quad(r, it.colour, radius, 0, 0, {0, 0, 1, 1}, 1.0f, fill, it.fill_amount);
            break;
        }
        case UiItem::Kind::Button: {
            Vec4 face = button_face(it.colour, it.interactable);
            const float lip = std::max(2.0f, 9.0f * u);
            const float radius = std::min(small * 0.3f, 40.0f * u + 6.0f);
            const float sink = it.pressed ? lip * 0.7f : 0.0f;
            // The face stands `lip` above the underside and sinks by 0.7 of that when pressed. At
            // u = 1 the lip is 9, so the face drops from 9 to 2.7 and a thin rim stays visible.
            // Its height is r.h - lip, so at rest its top meets the top of the rectangle.
            ScreenRect body{r.x, r.y + lip - sink, r.w, r.h - lip};
            ScreenRect under{r.x, r.y, r.w, r.h - lip};
            quad({r.x, r.y - 4.0f * u, r.w, r.h}, Vec4(0, 0, 0, 0.16f * face.w), radius, 0, 0, {0, 0, 1, 1}, 12.0f * u + 1.0f);
            quad(under, shade(face, 0.72f), radius, 0, 0, {0, 0, 1, 1}, 1.0f, fill, it.fill_amount);
            quad(body, shade(face, it.pressed ? 0.93f : 1.0f), radius, 0, 0, {0, 0, 1, 1}, 1.0f, fill, it.fill_amount);
            if (it.sprite) {
                if (const GpuTexture* t = sprite_texture(it.sprite)) {
                    float side = std::min(body.h, body.w) * 0.62f;
                    if (it.has_caption) side = std::min(body.h * 0.62f, body.w * 0.3f);
                    // With a caption the icon moves to the left. A face of 300 x 100 gives side =
                    // min(62, 90) = 62 and a centre min(100, 120) * 0.55 = 55 from the left edge.
                    float cx = it.has_caption ? body.x + std::min(body.h, body.w * 0.4f) * 0.55f : body.x + body.w * 0.5f;
                    ScreenRect ir{cx - side * 0.5f, body.y + (body.h - side) * 0.5f, side, side};
                    Vec4 tint(1, 1, 1, it.interactable ? 1.0f : 0.6f);
                    // The same sprite tinted black serves as its shadow: the texture's colour is
                    // multiplied by 0 and its alpha keeps the outline.
                    quad({ir.x + 1.5f * u, ir.y - 2.5f * u, ir.w, ir.h}, Vec4(0, 0, 0, 0.22f), 0, 1, t->id);
                    quad(ir, tint, 0, 1, t->id);
                }
            }
            break;
        }
        case UiItem::Kind::Sprite: {
            const GpuTexture* t = sprite_texture(it.sprite);
            if (!t) {
                quad(r, it.colour, std::min(small * 0.5f, 36.0f * u + 4.0f), 0, 0, {0, 0, 1, 1}, 1.0f, fill, it.fill_amount);
                break;
            }
            float aspect = static_cast<float>(t->width) / static_cast<float>(std::max(t->height, 1));
            ScreenRect fit = r;
            // Fits the sprite inside the rectangle without stretching it: a square picture in 200
            // x 100 becomes 100 x 100, moved 50 to the right. The fill is then measured over this
            // fitted area and not over the item's rectangle.
            if (r.w / r.h > aspect) {
                fit.w = r.h * aspect;
                fit.x = r.x + (r.w - fit.w) * 0.5f;
            } else {
                fit.h = r.w / aspect;
                fit.y = r.y + (r.h - fit.h) * 0.5f;
            }
            quad(fit, it.colour, 0, 1, t->id, {0, 0, 1, 1}, 1.0f, fill, it.fill_amount);
            break;
        }
        case UiItem::Kind::Text: text(it, u); break;
        }
    }
    flush_ui();
}

void Renderer::flush_ui() {
    if (hide_covered_) hide_covered(ui_quads_);
    ui_vertices_.clear();
    batches_.clear();
    for (const UiQuad& q : ui_quads_) {
        if (ui_vertices_.size() / 4 >= kMaxUiQuads) break;
        if (batches_.empty() || batches_.back().texture != q.texture) batches_.push_back({q.texture, ui_vertices_.size() / 4, 0});
        ui_vertices_.insert(ui_vertices_.end(), std::begin(q.v), std::end(q.v));
        ++batches_.back().quads;
    }
    if (ui_vertices_.empty()) return;
    gl_.Disable(GL_DEPTH_TEST);
    gl_.Disable(GL_CULL_FACE);
    gl_.Enable(GL_BLEND);
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const Mat4 proj = pixel_projection(screen_);
    // The first program leaves fills out (a first picture rarely shows one): a picture with one is split.
    const bool fills = std::any_of(ui_quads_.begin(), ui_quads_.end(), [](const UiQuad& q) { return q.v[0].fill > 0.5f; });
    // Until the split programs GL is building are in, the first program draws every picture it can.
    const bool later = ui_pictures_++ > 0;
    const bool building = split_linking_[kShapes].program || split_linking_[kPictures].program;
    const bool split = (fills || (later && !building)) && split_programs_ready();
    if (!split) {
        std::string error;
        if (!ui_program_ready(kAllKinds, &error)) {
            if (!first_ui_failed_) engine::Log::error("render: the UI cannot be drawn: " + error);
            first_ui_failed_ = true;
            return;
        }
    }
    for (int k : {kShapes, kPictures, kAllKinds}) {
        if (split == (k == kAllKinds)) continue;
        gl_.UseProgram(ui_programs_[k]);
        gl_.UniformMatrix4fv(u_proj_[k], 1, GL_FALSE, glm::value_ptr(proj));
        gl_.Uniform1i(u_tex_[k], 0);
    }
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_vertices_.size() * sizeof(UiVertex)), ui_vertices_.data(),
                   GL_STREAM_DRAW);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo_);
    enable_ui_attributes();
    GLuint used = ~0u;
    for (const Batch& b : batches_) {
        if (!b.quads) continue;
        // Split: shapes (no texture) have their own program, every picture shares the other.
        const GLuint program = ui_programs_[split ? (b.texture ? kPictures : kShapes) : kAllKinds];
        if (program != used) gl_.UseProgram(used = program);
        if (b.texture || !split) gl_.BindTexture(GL_TEXTURE_2D, b.texture ? b.texture : white_);
        gl_.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quads * 6), GL_UNSIGNED_SHORT,
                         reinterpret_cast<void*>(b.first_quad * 6 * sizeof(std::uint16_t)));
        ++stats_.draw_calls;
        stats_.triangles += static_cast<int>(b.quads * 2);
    }
    for (GLuint a = 0; a < 6; ++a) gl_.DisableVertexAttribArray(a);
}

// ui_vbo_ has to be bound beforehand, because each pointer remembers the buffer bound at the call.
void Renderer::enable_ui_attributes() {
    // UiVertex's members in kUiAttributes' order, all floats.
    const int sizes[6] = {2, 2, 2, 4, 4, 4};
    // Counted in floats: the attributes start at 0, 2, 4, 6, 10 and 14, and a vertex is 18 floats
    // long. A member added to UiVertex has to be added to the sizes and to kUiAttributes as well.
    std::size_t offset = 0;
    for (GLuint a = 0; a < 6; ++a) {
        gl_.EnableVertexAttribArray(a);
        gl_.VertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offset * sizeof(float)));
        offset += static_cast<std::size_t>(sizes[a]);
    }
}

bool Renderer::ui_program_ready(int k, std::string* error) {
    if (ui_programs_[k]) return true;
    if (k == kAllKinds && first_ui_.program) {
        ui_programs_[k] = finish_program(first_ui_, error);
        first_ui_ = {};
    } else if (k != kAllKinds && split_linking_[k].program) {
        ui_programs_[k] = finish_program(split_linking_[k], error);
        split_linking_[k] = {};
    } else {
        ui_programs_[k] = compile(kUiVs, kUiFs, kUiAttributes, error, kUiDefines[k]);
    }
    if (!ui_programs_[k]) return false;
    u_proj_[k] = gl_.GetUniformLocation(ui_programs_[k], "u_proj");
    u_tex_[k] = gl_.GetUniformLocation(ui_programs_[k], "u_tex");
    return true;
}

// True once both split programs are linked. A failure is kept, so it is logged once and later
// pictures stay with kAllKinds. If only the shapes program linked, it is held until release().
bool Renderer::split_programs_ready() {
    if (split_failed_) return false;
    std::string error;
    if (ui_program_ready(kShapes, &error) && ui_program_ready(kPictures, &error)) return true;
    // All kinds in one program draw the same picture, only dearer per pixel.
    split_failed_ = true;
    engine::Log::error("render: the UI keeps its first program: " + error);
    return false;
}

// Builds the split programs ahead of the second picture and draws once with each, since linking
// alone may leave work for the first draw. It overwrites the UI's vertex buffer, which flush_ui()
// fills anew anyway.
void Renderer::warm_up() {
    if (!ready_ || !split_programs_ready()) return;
    // A draw with no area builds a program's variant for the UI's state, and shades nothing.
    const UiVertex none[4] = {};
    gl_.Disable(GL_DEPTH_TEST);
    gl_.Disable(GL_CULL_FACE);
    gl_.Enable(GL_BLEND);
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl_.ActiveTexture(GL_TEXTURE0);
    // white_ has the format, filters and levels of the pictures, so the variant built here is the
    // one they need.
    gl_.BindTexture(GL_TEXTURE_2D, white_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    gl_.BufferData(GL_ARRAY_BUFFER, sizeof none, none, GL_STREAM_DRAW);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo_);
    enable_ui_attributes();
    for (int k : {kShapes, kPictures}) {
        gl_.UseProgram(ui_programs_[k]);
        gl_.Uniform1i(u_tex_[k], 0);
        // All corners lie at the same point, so the triangles have no area whatever u_proj holds,
        // and it need not be set.
        gl_.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    }
    for (GLuint a = 0; a < 6; ++a) gl_.DisableVertexAttribArray(a);
}

// Reads RGBA from the current framebuffer, bottom row first as GL gives it. Before init() the
// result has the full size but is all zeros. Neither side may be negative: turned into
// std::size_t, it would ask for an enormous buffer.
std::vector<std::uint8_t> Renderer::read_pixels(glm::ivec2 size) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size.x) * size.y * 4);
    if (!ready_ || out.empty()) return out;
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.ReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

} // namespace render
