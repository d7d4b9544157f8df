#pragma once
// Paints a window's menu bar (and its open drop-down) over the frame just
// before it is presented. The GL state the device relies on is left as it
// was found.

#include "engine/platform/win_types.h"

namespace I3D::D3D {

// drawableWidth and drawableHeight: the whole window, strip included.
void PaintMenuStrip(HWND window, int drawableWidth, int drawableHeight);

}  // namespace I3D::D3D
