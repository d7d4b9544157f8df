/*
 * Creates the shared GL context once, on a hidden window, and tracks which window it is current
 * on. Creation also installs the hooks through which freed textures and buffers give up their GL
 * names and a dying window gives up the context.
 */
#include "engine/platform/d3d/gl_core.h"

#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "engine/platform/d3d/resources.h"
#include "engine/platform/window/window_system.h"

namespace I3D::D3D {

namespace {

GlCore* g_core = nullptr;
// Remembers a failed start, so later calls return null at once instead of trying again.
bool g_failed = false;

// GlCore records no texture binding, so unlike DeleteBuffer this has no record to reset.
void DeleteTexture(uint32_t name) {
    if (!g_core) return;
    GLuint n = name;
    glDeleteTextures(1, &n);
}

// Deleting a bound buffer object unbinds it.
void DeleteBuffer(uint32_t name) {
    if (!g_core) return;
    GLuint n = name;
    // GL may hand out a deleted name again; a stale record equal to it would make the device skip
    // a bind it needs.
    glDeleteBuffers(1, &n);
    if (g_core->arrayBuffer == name) g_core->arrayBuffer = 0;
    if (g_core->elementBuffer == name) g_core->elementBuffer = 0;
}

// A window that goes away must not keep the context: it moves home.
void BeforeWindowDestroyed(HWND window) {
    if (g_core && window && window->sdl && g_core->current == window->sdl)
        MakeGlCurrent(g_core->home);
}

// Matches whole names only: a hit must begin the list or follow a space, and end at a space or the
// terminator, so "GL_EXT_abc" is not found inside "GL_EXT_abcd".
bool HasExtension(const char* name) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all) return false;
    size_t n = std::strlen(name);
    for (const char* p = std::strstr(all, name); p; p = std::strstr(p + n, name))
        if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
    return false;
}

}  // namespace

GlCore* AcquireGlCore() {
    if (g_core || g_failed) return g_core;
    if (!Windows::StartVideo()) {
        g_failed = true;
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_Window* home = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!home) {
        g_failed = true;
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(home);
    if (!context) {
        SDL_DestroyWindow(home);
        g_failed = true;
        return nullptr;
    }
    g_core = new GlCore();
    g_core->home = home;
    g_core->context = context;
    // SDL_GL_CreateContext leaves the new context current on its window, which the GL queries
    // below rely on.
    g_core->current = home;
    g_core->bgraColourArrays =
        HasExtension("GL_ARB_vertex_array_bgra") || HasExtension("GL_EXT_vertex_array_bgra");
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    g_core->textureUnits = units;
    SetTextureFreedHook(DeleteTexture);
    SetBufferFreedHook(DeleteBuffer);
    Windows::System().beforeDestroy = BeforeWindowDestroyed;
    return g_core;
}

// If SDL refuses the switch, current keeps its old value; callers detect failure by comparing it
// with their window.
void MakeGlCurrent(SDL_Window* window) {
    if (!g_core || !window || g_core->current == window) return;
    if (SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(g_core->context)) == 0)
        g_core->current = window;
}

}  // namespace I3D::D3D
