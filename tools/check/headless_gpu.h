/*
 * Construction is a chain: platform, window class, window, Direct3D object, then device, each step
 * using the ones before it. The device is lent out directly or inside a render context, and the
 * destructor takes the chain down in reverse. If no Direct3D object comes back, Device() stays
 * null.
 */
#pragma once
// A device of the headless backend on a window held in memory, for tools
// that load textures and models the way the game does without a display.

#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/render_context.h"

namespace KXCHECK {

class HeadlessGpu {
  public:
    HeadlessGpu() {
        I3D::UseHeadlessPlatform();
        WNDCLASSA c;
        c.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            return DefWindowProcA(w, m, wp, lp);
        };
        c.lpszClassName = kClass;
        RegisterClassA(&c);
        window_ = CreateWindowExA(0, kClass, "korvex-check", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                  nullptr, nullptr, nullptr, nullptr);
        d3d_ = I3D::CreateHeadlessDirect3D();
        D3DPRESENT_PARAMETERS params;
        params.Windowed = TRUE;
        params.hDeviceWindow = window_;
        if (d3d_)
            d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device_);
        // The context only borrows the pointer, so neither may be used once this object is gone.
        context_.device = device_;
    }
    ~HeadlessGpu() {
        // The device goes before the window it was created on, and the class last, because Windows
        // refuses to unregister a class that still has windows.
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
        if (window_) DestroyWindow(window_);
        UnregisterClassA(kClass, nullptr);
    }
    // A copy would release the same device and window twice.
    HeadlessGpu(const HeadlessGpu&) = delete;
    HeadlessGpu& operator=(const HeadlessGpu&) = delete;

    IDirect3DDevice8* Device() const { return device_; }
    const I3D::RenderContext& Context() const { return context_; }

  private:
    static constexpr const char* kClass = "KorvexCheckWindow";
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    I3D::RenderContext context_;
};

}  // namespace KXCHECK
