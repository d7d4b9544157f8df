// Windows and the message queue. Windows of the headless backend have no
// display side: everything below still runs for them, so the messages a
// window procedure sees are the same with and without a display.

#include "engine/platform/window/window_system.h"

#include <algorithm>
#include <cstring>

#include "engine/core/text_format.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/window/win_window.h"

namespace I3D::Windows {

// Made on first use and never freed, so handles can still be looked up during program exit.
WindowSystem& System() {
    static WindowSystem* system = new WindowSystem();
    return *system;
}

// Turns a handle into its record. The handle is only compared, not read through, until it matches,
// so a stale or foreign one gives null.
PlatformWindow* Live(HWND window) {
    if (!window) return nullptr;
    for (auto& w : System().windows)
        if (w.get() == window) return w->destroyed ? nullptr : w.get();
    return nullptr;
}

namespace {

// Class names match without regard to case. The pointer leads into the class list and holds only
// until that list changes.
WindowClass* FindClass(LPCSTR name) {
    if (!name) return nullptr;
    for (auto& c : System().classes)
        if (I3D::EqualsNoCase(c.name.c_str(), name)) return &c;
    return nullptr;
}

bool Headless(const PlatformWindow* window) {
    return window->sdl == nullptr;
}

}  // namespace

// All WM_SIZE messages come from here. One is sent when the kind or the size differs from the last
// report, so maximising sends one even at an unchanged size.
void ReportSize(PlatformWindow* window) {
    int64_t kind = int64_t(SIZE_RESTORED);
    int w = window->width, h = window->height;
    // Minimised is reported as 0 by 0, while the record keeps the real size.
    if (window->show == ShowState::Minimized) {
        kind = int64_t(SIZE_MINIMIZED);
        w = h = 0;
    } else if (window->show == ShowState::Maximized) {
        kind = int64_t(SIZE_MAXIMIZED);
    }
    // Hiding sends nothing and leaves the last report in place, so showing the window again at the
    // same size is silent too.
    if (window->show == ShowState::Hidden) return;
    if (kind == window->reportedKind && w == window->reportedWidth && h == window->reportedHeight)
        return;
    // Stored before the call, so that a procedure which comes back here with the same size finds
    // nothing new and does not recurse.
    window->reportedKind = kind;
    window->reportedWidth = w;
    window->reportedHeight = h;
    if (window->procedure) window->procedure(window, WM_SIZE, WPARAM(kind), MAKELPARAM(w, h));
}

void SetMenuStrip(PlatformWindow* window, int height) {
    if (window->menuHeight == height) return;
    window->menuHeight = height;
    if (Headless(window)) return;
    // The outer size is tied to the desktop here, so the strip takes its height from the client
    // area, and the procedure is told.
    if (window->fullscreen || window->show == ShowState::Maximized) {
        int w = 0, h = 0;
        if (DesktopSize(&w, &h)) window->height = ClientHeight(window, h);
        ReportSize(window);
        return;
    }
    // Otherwise the client size stays, and the display window grows or shrinks by the strip.
    MoveSdlWindow(window, window->x, window->y, window->width, window->height);
}

}  // namespace I3D::Windows

using namespace I3D::Windows;

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    // A name already taken, even in other letter case, is refused.
    if (FindClass(windowClass->lpszClassName)) return 0;
    WindowClass c;
    c.name = windowClass->lpszClassName;
    c.procedure = windowClass->lpfnWndProc;
    c.icon = windowClass->hIcon;
    System().classes.push_back(c);
    // The count after adding is at least 1, so it differs from the 0 of failure. Classes are found
    // by name, not by this number.
    return ATOM(System().classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    auto& classes = System().classes;
    for (size_t i = 0; i < classes.size(); ++i) {
        if (className && I3D::EqualsNoCase(classes[i].name.c_str(), className)) {
            // Windows of this class go on working, because they took their own procedure and name
            // at creation.
            classes.erase(classes.begin() + long(i));
            return TRUE;
        }
    }
    return FALSE;
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR title, DWORD, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, void*) {
    WindowClass* c = FindClass(className);
    // A size of zero is accepted, a negative one is not.
    if (!c || width < 0 || height < 0) return nullptr;
    auto window = std::make_unique<PlatformWindow>();
    window->className = c->name;
    window->procedure = c->procedure;
    window->title = title ? title : "";
    window->x = x;
    window->y = y;
    window->width = window->restoredWidth = width;
    window->height = window->restoredHeight = height;
    if (I3D::SelectedPlatformBackend() == I3D::PlatformBackend::Gl) {
        // On failure the record is dropped before it was listed, and the procedure has received
        // nothing.
        if (!MakeSdlWindow(window.get(), c->icon)) return nullptr;
    }
    // The handle is the record's address, taken before the pointer is moved. The list holds
    // pointers, so its growth does not move the record.
    HWND handle = window.get();
    System().windows.push_back(std::move(window));
    // The window is listed first, so that the procedure can already use its handle during
    // WM_CREATE.
    handle->procedure(handle, WM_CREATE, 0, 0);
    return handle;
}

BOOL ShowWindow(HWND handle, int command) {
    PlatformWindow* window = Live(handle);
    if (!window) return FALSE;
    BOOL wasVisible = window->show != ShowState::Hidden;
    ShowState before = window->show;
    switch (command) {
        case SW_HIDE:
            window->show = ShowState::Hidden;
            break;
        case SW_SHOWMAXIMIZED:
            window->show = ShowState::Maximized;
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            window->show = ShowState::Minimized;
            break;
        default:
            window->show = ShowState::Normal;
            break;
    }
    if (window->show == ShowState::Maximized && before != ShowState::Maximized) {
        // From the minimised state the saved size is left alone, since the current one may be a
        // maximised size.
        if (before == ShowState::Normal || before == ShowState::Hidden) {
            window->restoredWidth = window->width;
            window->restoredHeight = window->height;
        }
        if (!window->fullscreen) {
            int w = 0, h = 0;
            if (DesktopSize(&w, &h)) {
                window->width = w;
                window->height = ClientHeight(window, h);
            }
        }
    } else if (window->show == ShowState::Normal && before == ShowState::Maximized &&
               !window->fullscreen) {
        // Goes back to the size saved before maximising: an 800 by 600 window maximised on a 1920
        // by 1080 desktop is 800 by 600 again.
        window->width = window->restoredWidth;
        window->height = window->restoredHeight;
    }
    // ShowSdlWindow applies the width and height from the record, so they have to be settled by
    // now.
    if (!Headless(window)) ShowSdlWindow(window, command);
    // The first showing gives focus at once, without waiting for the display's event; a headless
    // window would get no such event.
    if (window->show != ShowState::Hidden && !window->everShown) {
        window->everShown = true;
        System().focused = handle;
    }
    // Comes last, so that the procedure finds state, size and focus already up to date during
    // WM_SIZE.
    ReportSize(window);
    return wasVisible;
}

BOOL SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags) {
    PlatformWindow* window = Live(handle);
    if (!window) return FALSE;
    if (!(flags & SWP_NOMOVE)) {
        window->x = x;
        window->y = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        // Negative sizes are stored as 0.
        window->width = std::max(0, width);
        window->height = std::max(0, height);
        // While maximised, the size to return to is kept as it was.
        if (window->show != ShowState::Maximized) {
            window->restoredWidth = window->width;
            window->restoredHeight = window->height;
        }
    }
    // Both position and size are passed on whatever the flags say; a part that was excluded still
    // has its old value in the record.
    if (!Headless(window))
        MoveSdlWindow(window, window->x, window->y, window->width, window->height);
    ReportSize(window);
    return TRUE;
}

BOOL DestroyWindow(HWND handle) {
    PlatformWindow* window = Live(handle);
    if (!window) return FALSE;
    // Both messages go out while the handle is still live, so the procedure can use the window for
    // its last work. The beforeDestroy hook follows, still ahead of the display window's end.
    window->procedure(handle, WM_DESTROY, 0, 0);
    window->procedure(handle, WM_NCDESTROY, 0, 0);
    if (System().beforeDestroy) System().beforeDestroy(handle);
    DestroySdlWindow(window);
    // The record stays in the list, only marked. Pointers waiting in pendingSizes remain valid,
    // and Live returns null for the handle from now on.
    window->destroyed = true;
    if (System().focused == handle) System().focused = nullptr;
    return TRUE;
}

BOOL IsWindow(HWND handle) {
    return Live(handle) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND handle, RECT* rect) {
    PlatformWindow* window = Live(handle);
    if (!window || !rect) return FALSE;
    *rect = RECT();
    // A minimised window has an empty client area, in line with the 0 by 0 of its WM_SIZE.
    if (window->show != ShowState::Minimized) {
        rect->right = window->width;
        rect->bottom = window->height;
    }
    return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    // A procedure that handles WM_CLOSE itself and does not pass it on keeps its window open.
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

BOOL PeekMessageA(MSG* message, HWND, UINT, UINT, UINT removal) {
    if (!message) return FALSE;
    WindowSystem& system = System();
    // Sizes left over from PumpPlatformEvents are reported first, even when messages are waiting.
    DeliverPendingSizes();
    // The display is asked only when the queue is empty, which is what puts posted messages ahead
    // of its events.
    if (system.queue.empty()) PumpSdlEvents(true);
    if (!system.queue.empty()) {
        *message = system.queue.front();
        // Without PM_REMOVE the message stays at the front and the next call returns it again.
        if (removal & PM_REMOVE) system.queue.pop_front();
        return TRUE;
    }
    // Reached only with an empty queue, so everything posted is handled before WM_QUIT. Removing
    // it clears the flag, and the program sees it once per PostQuitMessage.
    if (system.quitPosted) {
        *message = MSG();
        message->message = WM_QUIT;
        message->wParam = WPARAM(system.quitCode);
        if (removal & PM_REMOVE) system.quitPosted = false;
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG*) {
    // No character messages are made from key messages.
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* message) {
    if (!message) return 0;
    // The window may have been destroyed while its message waited in the queue; such a message is
    // dropped.
    PlatformWindow* window = Live(message->hwnd);
    if (!window || !window->procedure) return 0;
    return window->procedure(window, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode) {
    // A flag and not a queue entry, so that WM_QUIT can wait for the queue to empty. A second call
    // before then replaces the exit code.
    System().quitPosted = true;
    System().quitCode = exitCode;
}

BOOL PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null handle is allowed and queues a message for no window, which DispatchMessageA ignores.
    if (handle && !Live(handle)) return FALSE;
    MSG m;
    m.hwnd = handle;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    System().queue.push_back(m);
    return TRUE;
}

// Goes past the queue, so it overtakes messages posted earlier.
LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    PlatformWindow* window = Live(handle);
    if (!window || !window->procedure) return 0;
    return window->procedure(window, message, wParam, lParam);
}

HINSTANCE GetModuleHandleA(LPCSTR) {
    // The address of a static serves as a handle that is not null and is the same for every name.
    static int module = 0;
    return reinterpret_cast<HINSTANCE>(&module);
}

int ShowCursor(BOOL show) {
    int& counter = System().cursorCounter;
    counter += show ? 1 : -1;
    // Calls must balance: from 0, two hides reach -2, the next show gives -1 and the cursor stays
    // hidden until one more.
    I3D::Windows::SetSdlCursorShown(counter >= 0);
    return counter;
}

HWND GetFocus() {
    WindowSystem& system = System();
    // A forced window that has been destroyed gives null, not the real focus.
    if (system.forcedFocus) return Live(system.forcedFocus) ? system.forcedFocus : nullptr;
    return Live(system.focused) ? system.focused : nullptr;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    // When the display cannot answer, as before video has started, the headless position is used.
    if (I3D::SelectedPlatformBackend() == I3D::PlatformBackend::Gl && SdlCursorPos(point))
        return TRUE;
    point->x = System().headlessCursorX;
    point->y = System().headlessCursorY;
    return TRUE;
}

BOOL ScreenToClient(HWND handle, POINT* point) {
    PlatformWindow* window = Live(handle);
    if (!window || !point) return FALSE;
    int x = window->x, y = window->y;
    // The user may have moved the window, so the display is asked for its present position. For a
    // window at (100, 100) with a 20-pixel strip, the screen point (150, 140) becomes (50, 20).
    if (!Headless(window)) SdlWindowOrigin(window, &x, &y);
    point->x -= x;
    point->y -= y + window->menuHeight;
    return TRUE;
}

namespace I3D {

void ForceFocus(HWND window) {
    Windows::System().forcedFocus = window;
}

void SetHeadlessCursorPos(int x, int y) {
    Windows::System().headlessCursorX = x;
    Windows::System().headlessCursorY = y;
}

void SetHeadlessDesktopSize(int width, int height) {
    Windows::System().headlessDesktopWidth = width;
    Windows::System().headlessDesktopHeight = height;
}

void PumpPlatformEvents() {
    // Passing false holds back WM_SIZE, so no window procedure is called for a size here.
    Windows::PumpSdlEvents(false);
}

bool SetWindowFullscreen(HWND handle, bool fullscreen) {
    PlatformWindow* window = Windows::Live(handle);
    if (!window) return false;
    // Already in the wanted state counts as success and sends nothing.
    if (window->fullscreen == fullscreen) return true;
    // The record changes only after the display has agreed, so a refusal leaves it as it was.
    if (window->sdl && !Windows::FullscreenSdlWindow(window, fullscreen)) return false;
    window->fullscreen = fullscreen;
    if (fullscreen) {
        // A maximised window saved its normal size when it was maximised; saving again would
        // overwrite it with the large one.
        if (window->show == ShowState::Normal) {
            window->restoredWidth = window->width;
            window->restoredHeight = window->height;
        }
        int w = 0, h = 0;
        if (Windows::DesktopSize(&w, &h)) {
            window->width = w;
            window->height = Windows::ClientHeight(window, h);
        }
    } else if (window->show != ShowState::Maximized) {
        window->width = window->restoredWidth;
        window->height = window->restoredHeight;
    } else {
        // The window was maximised when it left full screen, so it takes the desktop size again
        // and keeps the saved one for later.
        int w = 0, h = 0;
        if (Windows::DesktopSize(&w, &h)) {
            window->width = w;
            window->height = Windows::ClientHeight(window, h);
        }
    }
    Windows::ReportSize(window);
    return true;
}

}  // namespace I3D
