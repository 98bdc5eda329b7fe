// The yardstick for cold start: a bare SDL2 + GLES2 program that opens a window, draws one frame and exits.
#include <SDL.h>

// With this set to 0 before the include, gl2.h leaves out the function prototypes but keeps the
// constants and the PFN pointer types. Nothing here refers to a GL function by symbol, so each one
// must be fetched by name through SDL below.
#define GL_GLES_PROTOTYPES 0
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // The size is taken only when both numbers are given; a single argument is ignored and the
    // window is 540 by 960.
    int w = argc > 2 ? std::atoi(argv[1]) : 540, h = argc > 2 ? std::atoi(argv[2]) : 960;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    // SDL reads these attributes when the window and context are created, so they must be set
    // after SDL_Init and before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* win = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!win) return 1;
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    if (!ctx) return 1;
    // The lookups wait until here because SDL needs a current context for them, and
    // SDL_GL_CreateContext has just made one current.
    auto clear_color = reinterpret_cast<PFNGLCLEARCOLORPROC>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<PFNGLCLEARPROC>(SDL_GL_GetProcAddress("glClear"));
    auto create_shader = reinterpret_cast<PFNGLCREATESHADERPROC>(SDL_GL_GetProcAddress("glCreateShader"));
    auto shader_source = reinterpret_cast<PFNGLSHADERSOURCEPROC>(SDL_GL_GetProcAddress("glShaderSource"));
    auto compile = reinterpret_cast<PFNGLCOMPILESHADERPROC>(SDL_GL_GetProcAddress("glCompileShader"));
    auto create_program = reinterpret_cast<PFNGLCREATEPROGRAMPROC>(SDL_GL_GetProcAddress("glCreateProgram"));
    auto attach = reinterpret_cast<PFNGLATTACHSHADERPROC>(SDL_GL_GetProcAddress("glAttachShader"));
    auto bind_attrib = reinterpret_cast<PFNGLBINDATTRIBLOCATIONPROC>(SDL_GL_GetProcAddress("glBindAttribLocation"));
    auto link = reinterpret_cast<PFNGLLINKPROGRAMPROC>(SDL_GL_GetProcAddress("glLinkProgram"));
    auto use = reinterpret_cast<PFNGLUSEPROGRAMPROC>(SDL_GL_GetProcAddress("glUseProgram"));
    auto attrib_ptr = reinterpret_cast<PFNGLVERTEXATTRIBPOINTERPROC>(SDL_GL_GetProcAddress("glVertexAttribPointer"));
    auto enable_attrib = reinterpret_cast<PFNGLENABLEVERTEXATTRIBARRAYPROC>(SDL_GL_GetProcAddress("glEnableVertexAttribArray"));
    auto draw = reinterpret_cast<PFNGLDRAWARRAYSPROC>(SDL_GL_GetProcAddress("glDrawArrays"));
    // One coloured triangle: a frame that really runs a shader, as any game's first frame does.
    const char* vs = "#version 100\nattribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }";
    const char* fs = "#version 100\nprecision mediump float; void main() { gl_FragColor = vec4(1.0, 0.6, 0.2, 1.0); }";
    GLuint v = create_shader(GL_VERTEX_SHADER), f = create_shader(GL_FRAGMENT_SHADER);
    shader_source(v, 1, &vs, nullptr);
    shader_source(f, 1, &fs, nullptr);
    compile(v);
    compile(f);
    GLuint prog = create_program();
    attach(prog, v);
    attach(prog, f);
    // A bound location takes effect only at the next link, so this must come before it. It fixes p
    // at 0, the index that enable_attrib and attrib_ptr use without asking the program.
    bind_attrib(prog, 0, "p");
    link(prog);
    // Three x, y pairs already in clip space, as the vertex shader passes them through. In a 540
    // by 960 window the triangle spans x 135 to 405 and y 240 to 720.
    const float tri[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};
    clear_color(0.1f, 0.1f, 0.12f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    use(prog);
    enable_attrib(0);
    // No buffer is bound, so tri is a client-side array that GL reads during the draw; it must
    // stay alive until then. Stride 0 means the pairs are tightly packed.
    attrib_ptr(0, 2, GL_FLOAT, GL_FALSE, 0, tri);
    draw(GL_TRIANGLES, 0, 3);
    SDL_GL_SwapWindow(win);
    std::printf("first-frame\n");
    // Into a pipe stdout is fully buffered, so without the flush the line would reach a waiting
    // reader only at exit, and the teardown below would count in its time.
    std::fflush(stdout);
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
