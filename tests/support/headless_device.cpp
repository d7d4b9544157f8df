/*
 * Sets up a window, a Direct3D object and a device on the headless platform for a test, and takes
 * them down again. A missing device is recorded as a test failure, and the destructor skips
 * whatever is null.
 */
#include "support/headless_device.h"

#include <gtest/gtest.h>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/window/win_window.h"

namespace KorvexTest {

namespace {

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

constexpr const char* kClass = "HeadlessTestWindow";

}  // namespace

HeadlessDevice::HeadlessDevice(UINT width, UINT height) {
    // Selects the platform before the first window call.
    I3D::UseHeadlessPlatform();
    WNDCLASSA c;
    c.lpfnWndProc = Procedure;
    c.lpszClassName = kClass;
    RegisterClassA(&c);
    window_ = CreateWindowExA(0, kClass, "test", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr,
                              nullptr, nullptr, nullptr);
    d3d_ = I3D::CreateHeadlessDirect3D();
    D3DPRESENT_PARAMETERS params;
    params.Windowed = TRUE;
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.hDeviceWindow = window_;
    if (d3d_) {
        d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device_);
    }
    // A constructor cannot use a fatal assertion, so after a failure the test goes on with a null
    // device.
    EXPECT_NE(device_, nullptr);
    context_.device = device_;
}

HeadlessDevice::~HeadlessDevice() {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    if (window_) DestroyWindow(window_);
    UnregisterClassA(kClass, nullptr);
}

}  // namespace KorvexTest
