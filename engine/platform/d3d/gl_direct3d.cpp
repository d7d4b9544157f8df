// The Direct3D object of the gl backend: the display's modes as SDL lists
// them (plus the synthetic full-screen mode the core adds) and devices on
// the one GL context.

#include <SDL.h>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/device_core.h"
#include "engine/platform/d3d/gl_device.h"
#include "engine/platform/window/window_system.h"

namespace I3D {

namespace {

// A format with no case here becomes D3DFMT_UNKNOWN; ModeOf still passes on such a mode with its
// size and refresh rate.
D3DFORMAT FormatOf(Uint32 sdlFormat) {
    switch (sdlFormat) {
        case SDL_PIXELFORMAT_RGB565:
            return D3DFMT_R5G6B5;
        case SDL_PIXELFORMAT_RGB555:
            return D3DFMT_X1R5G5B5;
        case SDL_PIXELFORMAT_RGB888:
            return D3DFMT_X8R8G8B8;
        case SDL_PIXELFORMAT_ARGB8888:
            return D3DFMT_A8R8G8B8;
        case SDL_PIXELFORMAT_RGB24:
            return D3DFMT_R8G8B8;
        default:
            return D3DFMT_UNKNOWN;
    }
}

D3DDISPLAYMODE ModeOf(const SDL_DisplayMode& m) {
    return {UINT(m.w), UINT(m.h), UINT(m.refresh_rate), FormatOf(m.format)};
}

class GlDirect3D final : public D3D::Direct3DCore {
  protected:
    std::vector<D3DDISPLAYMODE> DisplayModes() override {
        std::vector<D3DDISPLAYMODE> modes;
        // Only display 0 is asked, here and in DesktopMode. SDL reports an error as a negative
        // count, which skips the loop and gives an empty list.
        int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode m;
            // A mode SDL cannot describe is left out, so the list can be shorter than count and
            // its positions need not match SDL's indices.
            if (SDL_GetDisplayMode(0, i, &m) == 0) modes.push_back(ModeOf(m));
        }
        return modes;
    }
    bool DesktopMode(D3DDISPLAYMODE* mode) override {
        SDL_DisplayMode m;
        // On failure the caller's mode is left unwritten.
        if (SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
        *mode = ModeOf(m);
        return true;
    }
    HRESULT MakeDevice(HWND window, DWORD behaviour, const D3DPRESENT_PARAMETERS& parameters,
                       IDirect3DDevice8** device) override {
        return D3D::MakeGlDevice(window, behaviour, parameters, device);
    }
};

}  // namespace

IDirect3D8* CreateGLDirect3D() {
    // Video has to be running before the object exists, because its mode queries go straight to
    // SDL. A failed start gives null.
    if (!Windows::StartVideo()) return nullptr;
    return new GlDirect3D();
}

}  // namespace I3D
