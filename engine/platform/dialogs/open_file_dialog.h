#pragma once
// The open-file dialog: the desktop's own file chooser (a separate program
// started without a shell, with fixed arguments), showing the dialog's
// title, the folder it starts in and its filter. It never changes the
// working directory and hands back a path relative to it when the file
// lies below it. Without a chooser or a user the dialog is cancelled.

#include <optional>
#include <string>
#include <vector>

#include "engine/platform/win_types.h"

constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

struct OPENFILENAMEA {
    DWORD lStructSize = sizeof(OPENFILENAMEA);
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    // Pairs of zero-terminated texts (name, patterns separated by ';'),
    // ended by an empty text.
    LPCSTR lpstrFilter = nullptr;
    DWORD nFilterIndex = 0;
    char* lpstrFile = nullptr;  // in: the initial name; out: the chosen path
    DWORD nMaxFile = 0;
    LPCSTR lpstrInitialDir = nullptr;
    LPCSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    LPCSTR lpstrDefExt = nullptr;
};

// TRUE with the chosen path in lpstrFile; FALSE when cancelled, when the
// path does not fit the buffer or (OFN_FILEMUSTEXIST) names no file.
BOOL GetOpenFileNameA(OPENFILENAMEA* dialog);

namespace I3D {

// Test support: the next choosers answer with this path (nothing: cancel)
// instead of asking; Reset returns to asking.
void AnswerOpenFileDialogsForTests(std::optional<std::string> path);
void ResetOpenFileDialogAnswerForTests();

// The chooser's arguments for a dialog (the program name first).
std::optional<std::vector<std::string>> FileChooserArguments(const OPENFILENAMEA& dialog);

}  // namespace I3D
