#pragma once
// Inside the window layer: a dialog template shown in a small window of the
// platform's own, drawn in software into the window's surface (never
// through OpenGL, so the device's context stays the current one). One
// dialog unit is two pixels. It shows push buttons, statics and read-only
// multi-line edits (wrapped, scrolled with the wheel, the keys and the
// scroll bar), and talks to the dialog procedure as a dialog manager does:
//  - a click on a button sends WM_COMMAND (its id, BN_CLICKED);
//  - Enter sends IDOK (or the default button's id), Escape IDCANCEL;
//  - the close box and Alt+F4 send WM_CLOSE.
// The window stays until the procedure ends the dialog. Meanwhile input
// for other windows is dropped and their other events wait for the dialog
// to end.

#include <functional>

#include "engine/platform/dialogs/dialog_template.h"
#include "engine/platform/dialogs/win_dialogs.h"

namespace I3D::Windows {

// Runs the dialog until ended() is true. False when its window could not
// be opened; the procedure has then received nothing.
bool RunOwnDialog(const DialogLayout& layout, HWND dialog, DLGPROC procedure,
                  const std::function<bool()>& ended);

// Pixel size of a dialog window for the layout (one unit is two pixels).
void OwnDialogSize(const DialogLayout& layout, int* width, int* height);

}  // namespace I3D::Windows
