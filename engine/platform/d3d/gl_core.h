#pragma once
// The one OpenGL context of the process. It is made on a small hidden
// window of its own, so that it outlives every game window and every
// device object: resources keep their GPU copies across device restarts,
// and GPU names can be deleted whenever the last reference goes.

#include <cstdint>

struct SDL_Window;

namespace I3D::D3D {

struct GlCore {
    SDL_Window* home = nullptr;
    void* context = nullptr;
    SDL_Window* current = nullptr;
    bool bgraColourArrays = false;  // colour arrays can be read as B, G, R, A
    int textureUnits = 0;
    // The context's client arrays besides the positions, as last set: bit 0
    // normals, bit 1 colours, bit 2 + unit that unit's texture coordinates;
    // and the unit client calls address. Drawing code changes only what
    // differs, since every change makes the driver revalidate its state.
    uint32_t clientArrays = 0;
    int clientUnit = 0;
    // The buffer objects bound for vertices and for indices (0: client
    // memory).
    uint32_t arrayBuffer = 0;
    uint32_t elementBuffer = 0;
};

// The context, made on first use; null when OpenGL 2.1 is not available.
GlCore* AcquireGlCore();
// The context made current on window (no-op when it already is).
void MakeGlCurrent(SDL_Window* window);

}  // namespace I3D::D3D
