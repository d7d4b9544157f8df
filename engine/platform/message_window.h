#pragma once
// The crash dialog: the fatal message and the "Debug Data" block in a
// read-only text box with an "OK" button.

#include "engine/platform/win_types.h"

namespace MessageWindow {

// Shows the crash dialog and returns when the user closes it. Anything that
// fails inside falls back to a plain message box with the same texts.
void DebugWindow(HINSTANCE instance, HWND parent, const char* message, const char* caption,
                 const char* debugData);

}  // namespace MessageWindow
