// Non-interactive message boxes and dialogs: every text goes to standard
// error and the dialog ends at once, as if the user had closed it.

#include "engine/platform/win_dialogs.h"

#include <cstdio>
#include <string>

namespace {

std::string WithoutCarriageReturns(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p)
        if (*p != '\r') out += *p;
    return out;
}

HWND g_endedDialog = nullptr;

}  // namespace

int MessageBoxA(HWND, const char* text, const char* caption, UINT) {
    std::fprintf(stderr, "[%s]\n%s\n", WithoutCarriageReturns(caption).c_str(),
                 WithoutCarriageReturns(text).c_str());
    return 1;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE, const void* dialogTemplate, HWND, DLGPROC procedure,
                                LPARAM initParam) {
    if (!dialogTemplate || !procedure) return -1;
    static int handleSeed = 0;
    HWND window = reinterpret_cast<HWND>(uintptr_t(0x10000 + ++handleSeed));
    procedure(window, WM_INITDIALOG, 0, initParam);
    g_endedDialog = nullptr;
    procedure(window, WM_CLOSE, 0, 0);
    return g_endedDialog == window ? 0 : -1;
}

BOOL EndDialog(HWND dialog, INT_PTR) {
    g_endedDialog = dialog;
    return TRUE;
}
