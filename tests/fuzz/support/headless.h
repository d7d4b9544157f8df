#pragma once
// One headless device for the whole fuzzing process: targets that upload
// textures or models need a device, and making one per input would only
// slow the search.

#include <cstdlib>

#include "engine/platform/d3d8.h"
#include "engine/platform/d3d8_backend.h"
#include "engine/platform/win_window.h"
#include "engine/resources/render_context.h"

namespace KorvexFuzz {

inline LRESULT HeadlessProcedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

inline I3D::RenderContext& HeadlessContext() {
    static I3D::RenderContext context = [] {
        I3D::UseHeadlessPlatform();
        WNDCLASSA c;
        c.lpfnWndProc = HeadlessProcedure;
        c.lpszClassName = "FuzzWindow";
        RegisterClassA(&c);
        HWND window = CreateWindowExA(0, "FuzzWindow", "fuzz", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                      nullptr, nullptr, nullptr, nullptr);
        static IDirect3D8* d3d = I3D::CreateHeadlessDirect3D();
        D3DPRESENT_PARAMETERS params;
        params.Windowed = TRUE;
        params.hDeviceWindow = window;
        IDirect3DDevice8* device = nullptr;
        if (d3d)
            d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                              D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device);
        if (!device) std::abort();
        I3D::RenderContext made;
        made.device = device;
        return made;
    }();
    return context;
}

}  // namespace KorvexFuzz
