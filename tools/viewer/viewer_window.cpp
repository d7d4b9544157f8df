/*
 * Handles WM_SIZE itself and leaves other messages to D3DWindow. The settings change and the
 * device reset happen between two sends of the same event, so listeners can act on either side of
 * them.
 */
#include "tools/viewer/viewer_window.h"

#include "engine/platform/window/win_window.h"

namespace Flarebox {

namespace {
I3D::D3DWEvent MessageEvent(UINT msg, WPARAM wParam, LPARAM lParam) {
    I3D::D3DWEvent event;
    event.type = I3D::D3DWEvent::WindowMessage;
    event.msg = msg;
    event.wParam = uint32_t(wParam);
    event.lParam = int32_t(uint32_t(lParam));
    return event;
}
}  // namespace

LRESULT ViewerWindow::OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_SIZE) return D3DWindow::OnWindowMessage(msg, wParam, lParam);
    Send(MessageEvent(msg, wParam, lParam));
    Resize(wParam, lParam);
    Send(MessageEvent(msg, wParam, lParam));
    return DefWindowProcA(GetHWND(), msg, wParam, lParam);
}

// An empty client area (minimised) cannot hold a back buffer: the device
// is rebuilt at the next real size.
void ViewerWindow::Resize(WPARAM kind, LPARAM size) {
    I3D::WindowSettings& current = CurrentSettings();
    if (kind == SIZE_MAXIMIZED) {
        current.mode = SW_SHOWMAXIMIZED;
    } else if (kind == SIZE_RESTORED || kind == SIZE_MINIMIZED) {
        current.mode = SW_SHOWNORMAL;
    }
    int32_t words = int32_t(uint32_t(size));
    // The low word is the width and the high word the height: 0x012C0190 means 400 x 300.
    int32_t width = words & 0xFFFF;
    int32_t height = (words >> 16) & 0xFFFF;
    // The mode has been stored by now, but width and height keep their last real values.
    if (width <= 0 || height <= 0) return;
    current.width = width;
    current.height = height;
    ResetDirect3D();
}

}  // namespace Flarebox
