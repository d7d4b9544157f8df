#pragma once
// Message boxes and modal dialogs run from in-memory templates.

#include "engine/platform/win_types.h"

using DLGPROC = INT_PTR (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Shows a modal message box with an OK button. Never blocks a run without a
// user: with no display, the caption and text go to standard error.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// Runs the dialog described by the template modally, calling procedure with
// initParam as WM_INITDIALOG's lParam. Returns the EndDialog value, or -1
// when the dialog cannot be shown.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const void* dialogTemplate, HWND parent,
                                DLGPROC procedure, LPARAM initParam);

// Ends the modal dialog window with result.
BOOL EndDialog(HWND dialog, INT_PTR result);
