#pragma once
// Inside the window layer: the window record behind an HWND and the
// process-wide window state. Only engine/platform uses this header.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/win_types.h"

struct SDL_Window;
union SDL_Event;

struct PlatformIcon {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // row 0 at the top
};

// The largest usable image of a whole .ico file; false when it has none.
bool DecodeIconFile(const std::string& file, PlatformIcon* icon);

enum class ShowState { Hidden, Normal, Maximized, Minimized };

struct PlatformWindow {
    std::string className;
    WNDPROC procedure = nullptr;
    std::string title;
    SDL_Window* sdl = nullptr;
    int x = 0, y = 0;
    int width = 0, height = 0;                  // client size while not minimised
    int restoredWidth = 0, restoredHeight = 0;  // size to return to from maximised
    int menuHeight = 0;                         // strip above the client area
    ShowState show = ShowState::Hidden;
    bool fullscreen = false;
    bool destroyed = false;
    bool everShown = false;
    // The last WM_SIZE sent, so that an unchanged size sends nothing.
    int64_t reportedKind = -1;
    int reportedWidth = -1, reportedHeight = -1;
};

namespace I3D::Windows {

struct WindowClass {
    std::string name;
    WNDPROC procedure = nullptr;
    HICON icon = nullptr;
};

struct WindowSystem {
    std::vector<WindowClass> classes;
    std::vector<std::unique_ptr<PlatformWindow>> windows;  // kept after destruction
    std::deque<MSG> queue;
    bool quitPosted = false;
    int quitCode = 0;
    int cursorCounter = 0;
    HWND focused = nullptr;
    HWND forcedFocus = nullptr;
    int headlessCursorX = 0, headlessCursorY = 0;
    int headlessDesktopWidth = 1024, headlessDesktopHeight = 768;
    bool videoStarted = false;
    std::vector<HWND> pendingSizes;
    // Called before a window's display side goes away (the GL backend then
    // moves its context elsewhere).
    void (*beforeDestroy)(HWND window) = nullptr;
};

// Never destroyed: windows are still destroyed by static destructors.
WindowSystem& System();
PlatformWindow* Live(HWND window);
// Sends WM_SIZE to the procedure when the state or size differs from the
// last one sent.
void ReportSize(PlatformWindow* window);
// The SDL side; all of them do nothing for windows without SDL.
bool StartVideo();
bool MakeSdlWindow(PlatformWindow* window, HICON icon);
void DestroySdlWindow(PlatformWindow* window);
void ShowSdlWindow(PlatformWindow* window, int command);
void MoveSdlWindow(PlatformWindow* window, int x, int y, int width, int height);
bool FullscreenSdlWindow(PlatformWindow* window, bool fullscreen);
// Translates the display's pending events. Size changes reach the window
// procedures only when deliverSizes is set (inside PeekMessage); otherwise
// they wait for the next PeekMessage.
void PumpSdlEvents(bool deliverSizes);
void DeliverPendingSizes();
bool SdlCursorPos(POINT* point);
// The display window's height for the client height, and back.
inline int OuterHeight(const PlatformWindow* window, int clientHeight) {
    return clientHeight + window->menuHeight;
}
inline int ClientHeight(const PlatformWindow* window, int outerHeight) {
    return outerHeight > window->menuHeight ? outerHeight - window->menuHeight : 0;
}
// Reserves (or with 0 gives back) the strip above the client area. The
// client keeps its size: the display window grows or shrinks instead.
void SetMenuStrip(PlatformWindow* window, int height);
// Lets the window's menu bar handle a display event first; true when the
// bar took it, so that it becomes no window message.
bool MenuBarTakesEvent(const SDL_Event& event);
void SdlWindowOrigin(PlatformWindow* window, int* x, int* y);
void SetSdlCursorShown(bool shown);
// The usable desktop (the headless one without a display).
bool DesktopSize(int* width, int* height);

}  // namespace I3D::Windows
