#pragma once
// Choosing what stands behind Direct3DCreate8 and the window functions:
//  - the gl backend (the default): SDL windows and an OpenGL 2.1 device;
//  - the headless backend: windows that exist only in memory and a device
//    that keeps resources in memory and records state and draws instead of
//    drawing (headless_device.h reads the record). Tests of game logic use
//    it; it needs no display.

#include "engine/platform/d3d/d3d8.h"

namespace I3D {

enum class PlatformBackend { Gl, Headless };

// Selects the backend for windows made and Direct3D objects created from
// now on. Call it before the first window is made.
void SelectPlatformBackend(PlatformBackend backend);
PlatformBackend SelectedPlatformBackend();
// Shorthand for tests: SelectPlatformBackend(PlatformBackend::Headless).
inline void UseHeadlessPlatform() {
    SelectPlatformBackend(PlatformBackend::Headless);
}

// The two Direct3D objects, made directly. Each honours D3DTestFaults().
// The gl one gives null when no display can be opened.
IDirect3D8* CreateHeadlessDirect3D();
IDirect3D8* CreateGLDirect3D();

}  // namespace I3D
