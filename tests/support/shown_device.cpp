/*
 * Opens a visible window with a Direct3D device and closes it again. OpenShownDevice fills the
 * caller's struct step by step and stops at the first failure, so the struct may hold only some of
 * the parts. CloseShownDevice checks each part and must get the same class name.
 */
#include "support/shown_device.h"

#include "engine/platform/window/win_window.h"

namespace KorvexTest {

namespace {

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

testing::AssertionResult OpenShownDevice(const char* className, UINT width, UINT height,
                                         ShownDevice& out) {
    WNDCLASSA c;
    c.lpfnWndProc = Procedure;
    c.lpszClassName = className;
    RegisterClassA(&c);
    out.window = CreateWindowExA(0, className, className, WS_OVERLAPPEDWINDOW, 0, 0, int(width),
                                 int(height), nullptr, nullptr, nullptr, nullptr);
    if (!out.window) return testing::AssertionFailure() << "no display";
    ShowWindow(out.window, SW_SHOWNORMAL);
    out.d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!out.d3d) return testing::AssertionFailure() << "no Direct3D object";
    D3DPRESENT_PARAMETERS p;
    p.Windowed = TRUE;
    p.hDeviceWindow = out.window;
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    HRESULT result = out.d3d->CreateDevice(0, D3DDEVTYPE_HAL, out.window,
                                           D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &out.device);
    // The window and the Direct3D object stay in out on this path; CloseShownDevice still has to
    // release them.
    if (result != D3D_OK) return testing::AssertionFailure() << "CreateDevice gave " << result;
    return testing::AssertionSuccess();
}

void CloseShownDevice(const char* className, ShownDevice& shown) {
    if (shown.device) shown.device->Release();
    if (shown.d3d) shown.d3d->Release();
    if (shown.window) DestroyWindow(shown.window);
    UnregisterClassA(className, nullptr);
    // Clears the pointers, so a second call releases nothing twice.
    shown = ShownDevice{};
}

}  // namespace KorvexTest
