#pragma once
// Windows, the message queue and the cursor, with the behaviour the game
// and its tools expect of them:
//  - ShowWindow, SetWindowPos and DestroyWindow deliver their WM_SIZE and
//    WM_DESTROY to the window procedure before they return;
//  - PeekMessage gives posted messages first, then the display's events
//    translated into window messages (a batch of size changes becomes at
//    most one WM_SIZE, and none when nothing changed), then WM_QUIT once
//    PostQuitMessage was called and nothing else is pending;
//  - sizes are client-area sizes.
// With the headless backend (d3d8_backend.h) windows exist only in memory:
// showing and resizing them still sends WM_SIZE, and tests inject messages
// with PostMessageA.

#include "engine/platform/win_types.h"

ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
// width and height are the client size. Null when the class is unknown or
// no window can be opened.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* parameter);
// 1 (SW_SHOWNORMAL) shows restored, 3 (SW_SHOWMAXIMIZED) maximised,
// 6 (SW_MINIMIZE) minimised, 0 hides. Returns whether it was visible.
BOOL ShowWindow(HWND window, int command);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// Safe to call again on a destroyed window (it then does nothing).
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL GetClientRect(HWND window, RECT* rect);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

BOOL PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT removal);
inline BOOL PeekMessage(MSG* message, HWND window, UINT first, UINT last, UINT removal) {
    return PeekMessageA(message, window, first, last, removal);
}
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
inline LRESULT DispatchMessage(const MSG* message) {
    return DispatchMessageA(message);
}
void PostQuitMessage(int exitCode);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HINSTANCE GetModuleHandleA(LPCSTR moduleName);
// Reads an icon from a .ico file (IMAGE_ICON with LR_LOADFROMFILE); null
// when the file is missing or holds no usable image.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);

// The display counter of the system cursor: shown while it is >= 0.
int ShowCursor(BOOL show);
// The window with keyboard focus, or null.
HWND GetFocus();
// Cursor position in screen pixels, also outside every window.
BOOL GetCursorPos(POINT* point);
// The client area begins below the window's menu bar, if it has one; points
// above or beside it come out negative or beyond the client size.
BOOL ScreenToClient(HWND window, POINT* point);

namespace I3D {

// Test switch: makes GetFocus report window (null: report the real focus).
void ForceFocus(HWND window);
// Headless backend: where GetCursorPos puts the cursor.
void SetHeadlessCursorPos(int x, int y);
// Headless backend: the size a maximised or full-screen window takes.
void SetHeadlessDesktopSize(int width, int height);
// Moves the display's pending events into the message queue without
// dispatching anything, so that input observers see them now. Size changes
// among them reach the window procedure at the next PeekMessage.
void PumpPlatformEvents();
// Starts the display's video side if it is not running yet (for code that
// reads the mouse before any window exists). False without a display.
bool StartPlatformVideo();
// Full-screen on the desktop (the picture is scaled to it) or back.
bool SetWindowFullscreen(HWND window, bool fullscreen);

}  // namespace I3D
