// The display side of windows: SDL windows with an OpenGL visual, and the
// translation of SDL events into window messages.

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <vector>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/window/key_codes.h"
#include "engine/platform/window/sdl_event_hooks.h"
#include "engine/platform/window/win_window.h"
#include "engine/platform/window/window_system.h"

namespace I3D::Windows {

namespace {

// One registered callback. The id is what RemoveSdlEventObserver matches on, and context is handed
// back to the callback with each event.
struct Observer {
    int id;
    SdlEventObserver observer;
    void* context;
};

// The list is made on first use and never freed, so observers can still be removed while static
// objects are being destroyed at exit.
std::vector<Observer>& Observers() {
    static auto* observers = new std::vector<Observer>();
    return *observers;
}

// Finds the live record for the window id an SDL event carries. Null means the event belongs to a
// window already destroyed or not made here, and the callers then drop it.
PlatformWindow* BySdlId(Uint32 id) {
    for (auto& w : System().windows)
        if (!w->destroyed && w->sdl && SDL_GetWindowID(w->sdl) == id) return w.get();
    return nullptr;
}

// The GL visual is chosen when the first window is made: no destination
// alpha, so that a compositor never shows the desktop through the frame.
void RequestVisual() {
    // SDL reads these attributes when a window or context is created, so MakeSdlWindow has to call
    // this before SDL_CreateWindow; setting them later changes nothing for existing windows.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
}

void SetIcon(SDL_Window* sdl, HICON icon) {
    // Without an icon, or with one that has no pixels, the window keeps the default icon.
    if (!icon || icon->argb.empty()) return;
    // The surface borrows the icon's pixels, four bytes each, hence the row length of width * 4.
    // SDL_SetWindowIcon takes its own copy, so the surface can be freed at once, and freeing it
    // leaves the icon's pixels alone.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(icon->argb.data(), icon->width, icon->height, 32,
                                           icon->width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(sdl, surface);
    SDL_FreeSurface(surface);
}

// The button mask comes from the caller, while Shift and Ctrl are read from SDL's keyboard state
// at the moment of translation.
WPARAM MouseKeys(Uint32 buttons) {
    WPARAM keys = 0;
    if (buttons & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
    SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) keys |= MK_SHIFT;
    if (mod & KMOD_CTRL) keys |= MK_CONTROL;
    return keys;
}

// Queues the message; the window procedure sees it only when the program dispatches it.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PostMessageA(window, message, wParam, lParam);
}

void TranslateKey(const SDL_KeyboardEvent& key) {
    PlatformWindow* window = BySdlId(key.windowID);
    if (!window) return;
    // A key without a virtual key code yields 0 and sends no message.
    int vk = VirtualKeyOf(key.keysym.scancode, key.keysym.sym, key.keysym.mod);
    if (vk == 0) return;
    // As on Windows, keys pressed with Alt, and F10 by itself, arrive as the WM_SYSKEY messages.
    bool system = (key.keysym.mod & KMOD_ALT) || key.keysym.scancode == SDL_SCANCODE_F10;
    bool down = key.type == SDL_KEYDOWN;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // The low word is the repeat count, fixed at 1, and bits 16 to 23 hold the low byte of SDL's
    // scancode. F10 has scancode 67 (0x43), so its first press gives 0x00430001.
    LPARAM lParam = LPARAM(1 | (uint32_t(key.keysym.scancode & 0xFF) << 16));
    // Bit 30 says the key was already down, so a held F10 repeats as 0x40430001.
    if (key.repeat) lParam |= LPARAM(0x40000000);
    // A release sets bit 30 (was down) and bit 31 (is going up).
    if (!down) lParam |= LPARAM(0xC0000000u);
    Post(window, message, WPARAM(vk), lParam);
}

// Window events only change the record; the batch ends with one WM_SIZE
// per window whose state or size really changed.
void TranslateWindowEvent(const SDL_WindowEvent& e, std::vector<PlatformWindow*>& touched) {
    PlatformWindow* window = BySdlId(e.windowID);
    if (!window) return;
    switch (e.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            // A minimised window keeps its last size in the record, to have it again when it comes
            // back.
            if (window->show != ShowState::Minimized) {
                window->width = e.data1;
                // SDL counts the menu strip as part of the window, the record does not, so the
                // height is converted.
                window->height = ClientHeight(window, e.data2);
                // Only a size taken in the normal state is one to return to; maximised and
                // full-screen sizes must not overwrite it.
                if (window->show == ShowState::Normal && !window->fullscreen) {
                    window->restoredWidth = window->width;
                    window->restoredHeight = window->height;
                }
            }
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            window->show = ShowState::Maximized;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            window->show = ShowState::Minimized;
            break;
        case SDL_WINDOWEVENT_RESTORED:
            // A hidden window stays hidden whatever the display says; only ShowWindow brings it
            // back.
            if (window->show != ShowState::Hidden) {
                window->show = ShowState::Normal;
                int outer = 0;
                // This event carries no size, so SDL is asked for the present one.
                SDL_GetWindowSize(window->sdl, &window->width, &outer);
                window->height = ClientHeight(window, outer);
            }
            break;
        case SDL_WINDOWEVENT_MOVED:
            // Position and focus events return instead of breaking, because they must not put the
            // window on the list that leads to WM_SIZE.
            window->x = e.data1;
            window->y = e.data2;
            return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            System().focused = window;
            return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The focus may already have passed to another of our windows, whose gain event came
            // first; it is cleared only if this window still holds it.
            if (System().focused == window) System().focused = nullptr;
            return;
        case SDL_WINDOWEVENT_CLOSE:
            // Only a request: the window procedure decides, and DefWindowProcA destroys the window
            // if the message reaches it.
            Post(window, WM_CLOSE, 0, 0);
            return;
        default:
            return;
    }
    // A window is listed once however many size events it had, so a drag through many sizes
    // reports just the last.
    if (std::find(touched.begin(), touched.end(), window) == touched.end())
        touched.push_back(window);
}

void TranslateMouse(const SDL_Event& e) {
    if (e.type == SDL_MOUSEMOTION) {
        PlatformWindow* window = BySdlId(e.motion.windowID);
        // SDL measures from the top of the whole window, messages from the top of the client area.
        // With a 20-pixel menu strip, y = 50 becomes 30.
        if (window)
            Post(window, WM_MOUSEMOVE, MouseKeys(e.motion.state),
                 MAKELPARAM(e.motion.x, e.motion.y - window->menuHeight));
        return;
    }
    PlatformWindow* window = BySdlId(e.button.windowID);
    if (!window) return;
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    UINT message = 0;
    switch (e.button.button) {
        case SDL_BUTTON_LEFT:
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case SDL_BUTTON_RIGHT:
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        case SDL_BUTTON_MIDDLE:
            message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        // Other buttons have no message here and are dropped.
        default:
            return;
    }
    // A button event names only the button that changed, so the state of the others is asked from
    // SDL; motion events bring the full mask with them.
    Post(window, message, MouseKeys(SDL_GetMouseState(nullptr, nullptr)),
         MAKELPARAM(e.button.x, e.button.y - window->menuHeight));
}

// The window of ours that holds the pointer, or null.
PlatformWindow* WindowUnderPointer() {
    SDL_Window* focus = SDL_GetMouseFocus();
    return focus ? BySdlId(SDL_GetWindowID(focus)) : nullptr;
}

// Asks the X server where the pointer is, through any of our windows. The
// client library is the one the display driver already loaded.
bool QueryPointer(int* x, int* y) {
    using Query = decltype(&XQueryPointer);
    // The lookup runs once. A failed one is remembered as null too, so later calls return false
    // without trying to load the library again.
    static Query query = [] {
        void* library = SDL_LoadObject("libX11.so.6");
        return library ? reinterpret_cast<Query>(SDL_LoadFunction(library, "XQueryPointer"))
                       : nullptr;
    }();
    if (!query) return false;
    for (auto& w : System().windows) {
        // Any live window will do, since it only supplies the display connection; the loop returns
        // at the first one.
        if (w->destroyed || !w->sdl) continue;
        SDL_SysWMinfo info;
        // SDL_GetWindowWMInfo checks this version and fails if it is not filled in beforehand.
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(w->sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
        ::Window root = 0, child = 0;
        int windowX = 0, windowY = 0;
        unsigned int buttons = 0;
        // x and y receive the position on the root window, that is, in screen pixels. The other
        // outputs are required by the call and discarded. Zero means the pointer is on another X
        // screen.
        return query(info.info.x11.display, info.info.x11.window, &root, &child, x, y, &windowX,
                     &windowY, &buttons) != 0;
    }
    return false;
}

// SDL_QUIT names no window, so the oldest live one is asked to close.
void CloseFirstWindow() {
    for (auto& w : System().windows)
        if (!w->destroyed && w->sdl) {
            Post(w.get(), WM_CLOSE, 0, 0);
            return;
        }
}

}  // namespace

// Does its work once; a failed start leaves videoStarted false, so the next call tries again.
bool StartVideo() {
    WindowSystem& system = System();
    if (system.videoStarted) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Without a display SDL may fall back to a driver that shows nothing;
    // a game nobody can see is no display at all, unless asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool invisible =
        driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    // A set driver hint counts as having asked for the invisible driver. Otherwise the subsystem
    // is shut down again, which leaves things as they were before the call.
    if (invisible && !SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // PumpSdlEvents uses key events and no text events, so SDL need not produce them.
    SDL_StopTextInput();
    system.videoStarted = true;
    return true;
}

bool MakeSdlWindow(PlatformWindow* window, HICON icon) {
    if (!StartVideo()) return false;
    RequestVisual();
    // The window is created hidden and appears only through ShowSdlWindow.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    // CreateWindowExA lets a size of 0 through, but an SDL window needs at least one pixel each
    // way. The height includes the menu strip.
    int w = std::max(1, window->width), h = std::max(1, OuterHeight(window, window->height));
    window->sdl = SDL_CreateWindow(window->title.c_str(), window->x, window->y, w, h, flags);
    if (!window->sdl) return false;
    SetIcon(window->sdl, icon);
    return true;
}

void DestroySdlWindow(PlatformWindow* window) {
    if (!window->sdl) return;
    SDL_DestroyWindow(window->sdl);
    // The null pointer makes BySdlId pass over this record and a second call do nothing.
    window->sdl = nullptr;
}

void ShowSdlWindow(PlatformWindow* window, int command) {
    SDL_Window* sdl = window->sdl;
    switch (command) {
        case SW_HIDE:
            SDL_HideWindow(sdl);
            return;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            SDL_ShowWindow(sdl);
            SDL_MinimizeWindow(sdl);
            return;
        case SW_SHOWMAXIMIZED:
            SDL_ShowWindow(sdl);
            SDL_MaximizeWindow(sdl);
            // Without a window manager nothing maximises the window; the
            // size the record took is applied directly.
            if (!window->fullscreen) {
                SDL_SetWindowPosition(sdl, 0, 0);
                SDL_SetWindowSize(sdl, std::max(1, window->width),
                                  std::max(1, OuterHeight(window, window->height)));
            }
            break;
        default:
            SDL_ShowWindow(sdl);
            // A maximised or minimised window is restored first, so that the size set next applies
            // to its normal state.
            if (SDL_GetWindowFlags(sdl) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))
                SDL_RestoreWindow(sdl);
            if (!window->fullscreen)
                SDL_SetWindowSize(sdl, std::max(1, window->width),
                                  std::max(1, OuterHeight(window, window->height)));
            break;
    }
    // Only the first showing raises the window and asks for focus. ShowWindow sets everShown after
    // this call, so that order must stay.
    if (!window->everShown) {
        SDL_RaiseWindow(sdl);
        SDL_SetWindowInputFocus(sdl);
    }
}

void MoveSdlWindow(PlatformWindow* window, int x, int y, int width, int height) {
    // In full screen the display keeps its size; SetWindowPos has already changed the record.
    if (window->fullscreen) return;
    SDL_SetWindowPosition(window->sdl, x, y);
    SDL_SetWindowSize(window->sdl, std::max(1, width), std::max(1, OuterHeight(window, height)));
}

bool FullscreenSdlWindow(PlatformWindow* window, bool fullscreen) {
    // The desktop variant keeps the display's current mode instead of switching resolution.
    return SDL_SetWindowFullscreen(window->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) ==
           0;
}

void PumpSdlEvents(bool deliverSizes) {
    if (!System().videoStarted) return;
    // The list is shared state: with deliverSizes false, the windows stay on it until
    // DeliverPendingSizes runs, at the latest in the next PeekMessageA.
    std::vector<PlatformWindow*>& touched = System().pendingSizes;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Observers may remove themselves; walk a copy.
        std::vector<Observer> observers = Observers();
        for (const Observer& o : observers) o.observer(e, o.context);
        // The menu bar comes after the observers, so they also see the events it takes; those
        // events never become window messages.
        if (MenuBarTakesEvent(e)) continue;
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                TranslateKey(e.key);
                break;
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                TranslateMouse(e);
                break;
            case SDL_WINDOWEVENT:
                TranslateWindowEvent(e.window, touched);
                break;
            case SDL_QUIT:
                CloseFirstWindow();
                break;
            default:
                break;
        }
    }
    if (deliverSizes) DeliverPendingSizes();
}

void DeliverPendingSizes() {
    std::vector<PlatformWindow*> touched;
    // The list is emptied before any window procedure runs, because a procedure may pump events
    // and add to it while this loop is walking.
    touched.swap(System().pendingSizes);
    // DestroyWindow marks a record and keeps it, so a window destroyed since its size event can
    // still be tested here.
    for (PlatformWindow* window : touched)
        if (!window->destroyed) ReportSize(window);
}

bool SdlCursorPos(POINT* point) {
    if (!System().videoStarted) return false;
    int x = 0, y = 0;
    // Over one of our windows the display's own motion events are the
    // freshest source; outside them only the pointer query can say where the
    // cursor went (the global state may lag far behind it).
    if (PlatformWindow* over = WindowUnderPointer()) {
        // This position is relative to the window, so the window's own is added: 10 inside a
        // window at 200 is 210 on the screen.
        SDL_GetMouseState(&x, &y);
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(over->sdl, &wx, &wy);
        x += wx;
        y += wy;
    } else if (!QueryPointer(&x, &y)) {
        SDL_GetGlobalMouseState(&x, &y);
    }
    point->x = x;
    point->y = y;
    return true;
}

void SdlWindowOrigin(PlatformWindow* window, int* x, int* y) {
    SDL_GetWindowPosition(window->sdl, x, y);
}

void SetSdlCursorShown(bool shown) {
    if (System().videoStarted) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

bool DesktopSize(int* width, int* height) {
    // Until video has started there is no display to ask, so the headless size serves then as
    // well.
    if (!System().videoStarted ||
        I3D::SelectedPlatformBackend() == I3D::PlatformBackend::Headless) {
        *width = System().headlessDesktopWidth;
        *height = System().headlessDesktopHeight;
        return true;
    }
    SDL_DisplayMode mode;
    // Display 0 is the one measured, whichever display the window is on.
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    *width = mode.w;
    *height = mode.h;
    return true;
}

}  // namespace I3D::Windows

namespace I3D {

int AddSdlEventObserver(SdlEventObserver observer, void* context) {
    // Ids start at 1 and are not reused, so 0 can stand for no observer.
    static int nextId = 0;
    Windows::Observers().push_back({++nextId, observer, context});
    return nextId;
}

void RemoveSdlEventObserver(int id) {
    auto& observers = Windows::Observers();
    // An unknown id removes nothing. An observer removed while an event is being handed out may
    // still be called for that event, since PumpSdlEvents walks a copy.
    std::erase_if(observers, [id](const auto& o) { return o.id == id; });
}

bool StartPlatformVideo() {
    return Windows::StartVideo();
}

}  // namespace I3D
