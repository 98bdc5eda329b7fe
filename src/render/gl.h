// The GLES2 entry points the renderer calls, loaded at run time through the platform's loader, so one
// build runs on an OpenGL ES 2.0 context, a desktop OpenGL 2.1 one, or WebGL 1.
#pragma once

// Describes the table of GL function pointers through which drawing code makes its calls. One
// macro lists each required function with its pointer type, and expanding it with different
// arguments yields both the struct's members and the code that loads them, so the two cannot drift
// apart. A Gl starts with null pointers, and load() must succeed before a call goes through it.
// The define has to come before the GLES2 header, which otherwise declares the functions as
// ordinary prototypes; with 0 it still supplies the types and constants.
#define GL_GLES_PROTOTYPES 0
#include <GLES2/gl2.h>

#include <string>

namespace render {

using GlLoader = void* (*)(const char* name);

// Calls X once per required function with its pointer type and its name without the "gl" prefix.
// The name serves twice: as the member's identifier and, with the prefix put back, as the string
// given to the loader, so ActiveTexture is looked up as "glActiveTexture". To add a function, add
// one line here with the matching type, because the loader's untyped pointer is cast to it and a
// wrong type would still compile. Whatever stands in this list is mandatory: one name that cannot
// be found makes load() fail. A function that may be absent has to be declared and loaded outside
// it.
#define SNACK_GL_FUNCTIONS(X)                                                                                       \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                       \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                         \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                                             \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                             \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                           \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                                               \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                             \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                                                       \
    X(PFNGLCLEARPROC, Clear)                                                                                       \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                             \
    X(PFNGLCOLORMASKPROC, ColorMask)                                                                               \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                       \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                       \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                         \
    X(PFNGLCULLFACEPROC, CullFace)                                                                                 \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                       \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                       \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                         \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                                     \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                               \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                                               \
    X(PFNGLDISABLEPROC, Disable)                                                                                   \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                                                 \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                             \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                                                         \
    X(PFNGLENABLEPROC, Enable)                                                                                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                                   \
    X(PFNGLFINISHPROC, Finish)                                                                                     \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                                               \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                             \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                           \
    X(PFNGLGETERRORPROC, GetError)                                                                                 \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                               \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                         \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                                 \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                           \
    X(PFNGLGETSTRINGPROC, GetString)                                                                               \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                             \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                           \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                           \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                             \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                         \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                             \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                       \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                                               \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                               \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                                                                               \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                                                               \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                                                                 \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                                                 \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                             \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                           \
    X(PFNGLVIEWPORTPROC, Viewport)

// Holds the pointers as plain data members, so a call reads like gl.Clear(mask) on an instance
// named gl. It owns no GL objects and has no destructor, so destroying it releases nothing in the
// context. Calls still act on whichever context is current on the calling thread, and the pointers
// should be used with the context they were loaded for.
struct Gl {
// Turns each list entry into a member that starts as null, for example PFNGLCLEARPROC Clear =
// nullptr. The helper is undefined straight after use, so the short-lived name does not leak into
// files that include this header.
#define SNACK_GL_MEMBER(type, name) type name = nullptr;
    SNACK_GL_FUNCTIONS(SNACK_GL_MEMBER)
#undef SNACK_GL_MEMBER
    PFNGLGENERATEMIPMAPPROC GenerateMipmap = nullptr; // optional on desktop 2.1
    // Set by load() from its argument before any lookup, so it reflects what the caller said and
    // is not detected from the context. It changes even when loading then fails.
    bool es = true; // an ES context (GLSL ES 1.00); false: desktop 2.1 (GLSL 1.20)

    // Resolves every entry point; false with the first missing name in `error`.
    bool load(GlLoader loader, bool es_context, std::string* error);
};

} // namespace render
