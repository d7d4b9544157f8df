#pragma once
// Message boxes and modal dialogs run from in-memory templates.
//
// Neither ever blocks a run without a user: when there is no display, when
// the program runs with the environment variable KORVEX_NONINTERACTIVE set
// (to anything but "0"), or when a test switched them off, they answer at
// once as if the user had closed them and write caption and text to
// standard error.

#include "engine/platform/win_types.h"

using DLGPROC = INT_PTR (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr WORD BN_CLICKED = 0;

// Shows a modal message box with an OK button and returns IDOK. CR LF in
// the text are line breaks.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// Runs the dialog described by the template modally, calling procedure with
// initParam as WM_INITDIALOG's lParam. The dialog is a window with its
// caption, its push buttons, statics and read-only multi-line edits that
// scroll. A button sends WM_COMMAND (its id, BN_CLICKED), Enter IDOK and
// Escape IDCANCEL; the close box and Alt+F4 send WM_CLOSE. The dialog ends
// only when the procedure calls EndDialog. Where no such window can be
// opened, the display's message box shows the texts instead and the dialog
// closes with WM_CLOSE after the button's WM_COMMAND. Returns the EndDialog
// value, or -1 when there is no template or procedure.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const void* dialogTemplate, HWND parent,
                                DLGPROC procedure, LPARAM initParam);

// Ends the modal dialog window with result. FALSE for a window that is not
// a running dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);

namespace I3D {

// Test switch: false makes every message box, dialog and file chooser
// answer at once, as without a display.
void SetDialogsInteractive(bool interactive);
// Whether a user can be asked now: a display, and neither the switch nor
// the environment says otherwise.
bool DialogsCanAsk();
// Writes a box's caption and text (in the ANSI code page) to standard
// error as UTF-8, CR LF as line breaks.
void WriteDialogToStandardError(const char* caption, const char* text);

}  // namespace I3D
