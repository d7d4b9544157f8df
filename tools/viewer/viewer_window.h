#pragma once
// The viewer's window (the viewer variant of the Direct3D window):
// maximising it switches to full-screen (when it has the keyboard focus),
// restoring or minimising it goes back to a window, size messages are not
// logged, and its listeners see each size message twice, once before the
// device is rebuilt for the new size and once after.

#include "engine/platform/d3d/d3d_window.h"

namespace Flarebox {

class ViewerWindow : public I3D::D3DWindow {
  public:
    ViewerWindow() : D3DWindow(Variant::Viewer) {}
    LRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    void Resize(WPARAM kind, LPARAM size);
};

}  // namespace Flarebox
