#pragma once
// The program's one top-level window with the Direct3D object and device
// that render into it. It logs every step to "Direct3D.txt", rebuilds the
// device when the size or the full-screen mode changes or a presentation
// reports a lost device, and passes every window message on to its
// listeners.

#include <cstdint>
#include <string>

#include "engine/core/exceptions.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/events.h"
#include "engine/platform/win_types.h"

namespace I3D {

struct D3DWEvent {
    enum : uint32_t { DeviceReset = 1, WindowMessage = 3 };
    uint32_t type = 0;
    uint32_t msg = 0;
    uint32_t wParam = 0;
    int32_t lParam = 0;
};

// mode is a show command: 3 (SW_SHOWMAXIMIZED) means full-screen, any other
// value windowed. width and height are the client size.
struct WindowSettings {
    int32_t mode = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class D3DWindow : public IEV::EventSender<D3DWEvent> {
  public:
    class D3DWException : public D3DException {
      public:
        explicit D3DWException(const char* message) : D3DException(message) {
            AddPrefix("D3D Window: ");
        }
    };

    // The particle-effect viewer's window is an earlier form of the game's:
    // its step lines end in "...", a device that cannot be made and some
    // failed resets are thrown as texts, a reset goes full-screen only with
    // the keyboard focus, and a failed reset is not followed by a restart.
    enum class Variant { Game, Viewer };

    // Empties "Direct3D.txt".
    explicit D3DWindow(Variant variant = Variant::Game);
    virtual ~D3DWindow();
    D3DWindow(const D3DWindow&) = delete;
    D3DWindow& operator=(const D3DWindow&) = delete;

    // The window and then the device. Throws D3DWException (or a text
    // exception when the window cannot be made); without any device the
    // window stays and the device is empty.
    void Create(int32_t mode, const char* title, int32_t width, int32_t height);
    // Releases device, Direct3D object, window and class, in that order.
    void Destroy();
    // Rebuilds the device for the current settings and sends DeviceReset.
    // Failures leave it as text exceptions.
    void ResetDirect3D();
    void ToggleFullscreen();
    virtual LRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    HWND GetHWND() const { return window_; }
    IDirect3DDevice8* GetDevice() const { return device_; }
    IDirect3D8* GetDirect3D() const { return direct3d_; }
    const WindowSettings& GetCurrentSettings() const { return current_; }
    const WindowSettings& GetAppliedSettings() const { return applied_; }
    const D3DDISPLAYMODE& GetFullscreenMode() const { return fullscreenMode_; }

  protected:
    // For window variants that decide the mode and size themselves.
    WindowSettings& CurrentSettings() { return current_; }

  private:
    static LRESULT WindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

    void DWCreateWindow(int32_t mode, const char* title, int32_t width, int32_t height);
    void DWCreateDirect3D();
    void DWDestroyDirect3D();
    void DWDestroyWindow();
    void ResetOnce(int& step);
    void ViewerResetOnce(int& step);
    D3DPRESENT_PARAMETERS PresentParameters(bool fullscreen);
    // "<name>:" for the game, "<name>..." for the viewer.
    std::string StepLine(const char* name) const;
    void Log(const char* text);
    [[noreturn]] void LogAndThrow(const char* text);

    Variant variant_ = Variant::Game;
    WNDCLASSA windowClass_;
    HWND window_ = nullptr;
    HINSTANCE instance_ = nullptr;
    WindowSettings applied_;
    WindowSettings current_;
    char className_[80] = "I3D::D3DWindow";
    IDirect3D8* direct3d_ = nullptr;
    D3DDISPLAYMODE fullscreenMode_;
    IDirect3DDevice8* device_ = nullptr;
    // A reset asked for while one runs (resetting sends size messages)
    // runs once the outer one is done.
    bool resetting_ = false;
    bool resetPending_ = false;
};

}  // namespace I3D
