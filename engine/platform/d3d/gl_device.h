#pragma once
// The OpenGL device (inside the platform layer only).

#include <cstdint>
#include <vector>

#include "engine/platform/d3d/d3d8.h"

struct SDL_Window;

namespace I3D::D3D {

HRESULT MakeGlDevice(HWND window, DWORD behaviour, const D3DPRESENT_PARAMETERS& parameters,
                     IDirect3DDevice8** device);
// The back buffer as ARGB words, row 0 at the top; false for other devices.
bool GlReadBackBuffer(IDirect3DDevice8* device, std::vector<uint32_t>* argb, UINT* width,
                      UINT* height);

}  // namespace I3D::D3D
