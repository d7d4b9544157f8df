#pragma once
// The crash dialog: the fatal message and the "Debug Data" block in a
// read-only text box with an "OK" button.

#include <string>

#include "engine/platform/dialogs/dialog_window.h"
#include "engine/platform/win_types.h"

namespace MessageWindow {

// The crash dialog's frame: pop-up with caption, 250 x 140 dialog units at (10, 10).
DialogWindowInfo DebugDialogInfo(const char* caption);
// Its two controls: an "OK" button (2) below a read-only, multi-line,
// scrolled text box (3) holding text.
void AddDebugDialogItems(DialogWindow& dialog, const std::string& text);

// Shows the crash dialog and returns when the user closes it. Anything that
// fails inside falls back to a plain message box with the same texts.
void DebugWindow(HINSTANCE instance, HWND parent, const char* message, const char* caption,
                 const char* debugData);

}  // namespace MessageWindow
