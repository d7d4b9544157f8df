/*
 * Keeps a window and the Direct3D device that draws into it matched in size and mode. Create makes
 * the window, then the device; window messages come in through a static procedure, which finds the
 * owning object in a process-wide registry and hands them to OnWindowMessage. A size message or
 * ToggleFullscreen changes current_, the wanted settings, and ResetDirect3D brings the device in
 * line and copies them to applied_. The game variant answers a failed reset by making the Direct3D
 * object and device again, the viewer variant by logging and, for some errors, throwing.
 */
#include "engine/platform/d3d/d3d_window.h"

#include <string>

#include "engine/core/log_file.h"
#include "engine/core/step_guard.h"
#include "engine/core/text_format.h"
#include "engine/platform/window/win_window.h"

namespace I3D {

namespace {

constexpr const char* kLog = "Direct3D.txt";

struct RegistryEntry {
    HWND window = nullptr;
    D3DWindow* owner = nullptr;
    // Compares the handle alone, so RemoveEntry can find an entry without knowing its owner.
    bool operator==(const RegistryEntry& o) const { return window == o.window; }
};

// The process-wide list of windows and their objects.
GrowableArray<RegistryEntry>& Registry() {
    static GrowableArray<RegistryEntry> registry;
    return registry;
}

// Gives null for a window that is not registered, which includes one still being created: SetEntry
// runs at the end of DWCreateWindow.
D3DWindow* Lookup(HWND window) {
    auto& registry = Registry();
    for (int32_t i = 0; i < registry.Count(); ++i)
        if (registry[i].window == window) return registry[i].owner;
    return nullptr;
}

void SetEntry(HWND window, D3DWindow* owner) {
    auto& registry = Registry();
    for (int32_t i = 0; i < registry.Count(); ++i) {
        if (registry[i].window == window) {
            registry[i].owner = owner;
            return;
        }
    }
    registry.Append({window, owner});
}

void RemoveEntry(HWND window) {
    Registry().Remove({window, nullptr});
}

// Treats every format but R5G6B5 as 32 bits. It serves a log line, not the device set-up.
int BitDepth(D3DFORMAT format) {
    return format == D3DFMT_R5G6B5 ? 16 : 32;
}

}  // namespace

D3DWindow::D3DWindow(Variant variant) : variant_(variant) {
    IEX::TruncateLog(kLog);
}

// By now a derived class's part is gone, so messages that arrive during this Destroy reach
// D3DWindow::OnWindowMessage and not an override. A derived class that needs them must call
// Destroy in its own destructor.
D3DWindow::~D3DWindow() {
    Destroy();
}

std::string D3DWindow::StepLine(const char* name) const {
    return std::string(name) + (variant_ == Variant::Viewer ? "..." : ":");
}

void D3DWindow::Log(const char* text) {
    IEX::AppendLogLine(kLog, text);
}

void D3DWindow::LogAndThrow(const char* text) {
    Log(text);
    throw D3DWException(text);
}

void D3DWindow::Create(int32_t mode, const char* title, int32_t width, int32_t height) {
    Log(StepLine("D3DWindow::Create").c_str());
    // The window has to come first: the device is created on window_, and its windowed back buffer
    // takes the client size measured there. If the device step throws, window_ stays set and
    // Destroy can still clean up.
    DWCreateWindow(mode, title, width, height);
    DWCreateDirect3D();
}

void D3DWindow::Destroy() {
    // Without a window the whole teardown is skipped, so a second Destroy does no more than empty
    // the listener list.
    if (window_) {
        Log(StepLine("D3DWindow::Destroy").c_str());
        DWDestroyDirect3D();
        DWDestroyWindow();
    }
    // Cleared last, so listeners still get the messages sent while the window is torn down. They
    // must be added again before another Create.
    listeners = GrowableArray<IEV::EventListener<D3DWEvent>*>();
}

// ------------------------------------------------------------------ window

void D3DWindow::DWCreateWindow(int32_t mode, const char* title, int32_t width, int32_t height) {
    Log(StepLine("D3DWindow::DWCreateWindow").c_str());
    windowClass_ = WNDCLASSA();
    windowClass_.style = 0;
    windowClass_.lpfnWndProc = WindowProcedure;
    windowClass_.hInstance = instance_;
    // The icon is read from a file relative to the current directory. The result is not checked,
    // so a window is made even when loading gives null.
    windowClass_.hIcon =
        static_cast<HICON>(LoadImageA(nullptr, "Korvex.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    windowClass_.lpszClassName = className_;
    applied_ = {mode, width, height};
    current_ = applied_;
    if (!RegisterClassA(&windowClass_))
        throw D3DWException("D3DWindow::DWCreateWindow: Can't register window class");
    window_ = CreateWindowExA(0, className_, title, WS_OVERLAPPEDWINDOW, 0, 0, width, height,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window_) throw IEX::TextException("D3DWindow::DWCreateWindow: CreateWindowEx failed");
    // The window is not in the registry yet, so size messages sent from here go to DefWindowProcA
    // and cannot start a reset before there is a device.
    ShowWindow(window_, mode);
    RECT client;
    GetClientRect(window_, &client);
    // The size passed to CreateWindowExA is that of the whole window, frame included. The settings
    // take the client area instead: if 800 x 600 leaves 784 x 561 inside the frame, the back
    // buffer becomes 784 x 561.
    applied_.width = client.right - client.left;
    applied_.height = client.bottom - client.top;
    current_ = applied_;
    SetEntry(window_, this);
}

LRESULT D3DWindow::WindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (D3DWindow* owner = Lookup(window)) return owner->OnWindowMessage(msg, wParam, lParam);
    return DefWindowProcA(window, msg, wParam, lParam);
}

// Handles quit and size itself, then passes every message to the listeners and to DefWindowProcA.
// An exception from the reset leaves before either of those two steps.
LRESULT D3DWindow::OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) PostQuitMessage(0);
    if (msg == WM_SIZE) {
        Log(wParam == SIZE_MAXIMIZED ? "D3DWindow::OnWindowMessage: WM_SIZE with fullscreen"
                                     : "D3DWindow::OnWindowMessage: WM_SIZE, not fullscreen");
        // WM_SIZE packs the width in the low 16 bits and the height in the high 16: 0x02580320
        // gives 0x320 = 800 and 0x258 = 600. The shift is signed, so a height with its top bit set
        // turns negative and fails the test below.
        int32_t words = int32_t(uint32_t(lParam));
        int32_t width = words & 0xFFFF;
        int32_t height = words >> 16;
        Log(Format("new Size: (%d, %d)", width, height).c_str());
        Log("D3DWindow::OnWindowMessage: calling ResetDirect3D");
        // An empty client area (minimised) cannot hold a back buffer: the
        // reset waits for the next real size.
        if (width > 0 && height > 0) {
            // Set before the reset, because PresentParameters reads the windowed size from
            // current_. The mode stays as it is, so maximising the window by its frame does not
            // make the device full-screen.
            current_.width = width;
            current_.height = height;
            ResetDirect3D();
        }
    }
    // Sent after the reset, so a listener that sees WM_SIZE usually finds the device already at
    // the new size. The exception is a size message that arrives during a running reset, whose own
    // reset is put off.
    D3DWEvent event;
    event.type = D3DWEvent::WindowMessage;
    event.msg = msg;
    event.wParam = uint32_t(wParam);
    event.lParam = int32_t(uint32_t(lParam));
    Send(event);
    return DefWindowProcA(window_, msg, wParam, lParam);
}

void D3DWindow::DWDestroyWindow() {
    Log(StepLine("D3DWindow::DWDestroyWindow").c_str());
    HWND window = window_;
    // Both window_ and the registry entry stay valid until this returns, so that WM_DESTROY still
    // reaches OnWindowMessage and posts the quit message. The class can be unregistered only once
    // its window is gone.
    DestroyWindow(window);
    window_ = nullptr;
    RemoveEntry(window);
    UnregisterClassA(className_, instance_);
}

// ------------------------------------------------------------------ device

D3DPRESENT_PARAMETERS D3DWindow::PresentParameters(bool fullscreen) {
    // Full-screen takes size, format and refresh rate from the enumerated mode and ignores the
    // client size. Windowed takes the size from current_ and the format from the desktop, and
    // throws if the desktop mode cannot be read.
    D3DPRESENT_PARAMETERS p;
    p.BackBufferCount = 1;
    p.MultiSampleType = D3DMULTISAMPLE_NONE;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    p.Flags = 0;
    p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    const bool viewer = variant_ == Variant::Viewer;
    if (fullscreen) {
        Log(viewer ? "ResetDirect3D: mode: fullscreen" : "mode: fullscreen");
        p.BackBufferWidth = fullscreenMode_.Width;
        p.BackBufferHeight = fullscreenMode_.Height;
        p.BackBufferFormat = fullscreenMode_.Format;
        p.Windowed = FALSE;
        // Left null on purpose to mean the device's own window: DeviceCore puts in the focus
        // window on creation and its stored window on a reset.
        p.hDeviceWindow = nullptr;
        p.FullScreen_RefreshRateInHz = fullscreenMode_.RefreshRate;
        return p;
    }
    Log(viewer ? "ResetDirect3D: mode: windowed" : "mode: windowed");
    D3DDISPLAYMODE desktop;
    if (!direct3d_ || FAILED(direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop))) {
        if (viewer)
            throw IEX::TextException(
                "ResetDirect3D: Couldn't get displaymode (D3D->GetAdapterDisplayMode)");
        LogAndThrow("DWCreateDirect3D: Couldn't get displaymode (D3D->GetAdapterDisplayMode)");
    }
    p.BackBufferWidth = UINT(current_.width);
    p.BackBufferHeight = UINT(current_.height);
    // A windowed Direct3D 8 back buffer has to agree with the desktop's format, so it is asked for
    // anew each time rather than remembered.
    p.BackBufferFormat = desktop.Format;
    p.Windowed = TRUE;
    p.hDeviceWindow = window_;
    p.FullScreen_RefreshRateInHz = 0;
    return p;
}

void D3DWindow::DWCreateDirect3D() {
    Log(StepLine("D3DWindow::DWCreateDirect3D").c_str());
    // A restart after a failed device creation comes here with the old
    // object still held; it would otherwise be lost.
    if (direct3d_) direct3d_->Release();
    direct3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    if (!direct3d_) LogAndThrow("DWCreateDirect3D: Direct3DCreate8 returned nullpointer");
    // A width of 0 marks that no usable mode has been found; the check after the loop relies on
    // it.
    fullscreenMode_.Width = 0;
    UINT count = direct3d_->GetAdapterModeCount(D3DADAPTER_DEFAULT);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE m;
        if (FAILED(direct3d_->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &m))) continue;
        if (m.Width == 640 && m.Height == 480 && m.Format == D3DFMT_R5G6B5) {
            // No break here, so the last match wins. If the list holds 640 x 480 R5G6B5 at 75 Hz
            // and later at 60 Hz, the 60 Hz entry is kept.
            fullscreenMode_ = m;
            Log(Format("enum display mode (ok): %dx%d, %d bit, %d Hz", 640, 480, 16,
                       int(m.RefreshRate))
                    .c_str());
        } else {
            Log(Format("enum display mode (rejected): %dx%d, %d, %d Hz", int(m.Width),
                       int(m.Height), int(m.Format), int(m.RefreshRate))
                    .c_str());
        }
    }
    if (fullscreenMode_.Width == 0)
        LogAndThrow("DWCreateDirect3D: Display Mode Enumeration returned no usable display modes");
    Log(Format("selected display mode: %dx%d, %d bit, %d Hz", int(fullscreenMode_.Width),
               int(fullscreenMode_.Height), BitDepth(fullscreenMode_.Format),
               int(fullscreenMode_.RefreshRate))
            .c_str());
    D3DPRESENT_PARAMETERS p = PresentParameters(current_.mode == SW_SHOWMAXIMIZED);
    struct Attempt {
        DWORD behaviour;
        const char* text;
    };
    // Tried from top to bottom, and the first that yields a device ends the search, so the order
    // is the order of preference.
    static const Attempt attempts[] = {
        {D3DCREATE_HARDWARE_VERTEXPROCESSING, "T&L supported. Using hardware vertex processing"},
        {D3DCREATE_MIXED_VERTEXPROCESSING,
         "T&L partially supported. Using mixed vertex processing"},
        {D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         "T&L not supported. Using software vertex processing"},
    };
    device_ = nullptr;
    for (const Attempt& a : attempts) {
        if (SUCCEEDED(direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                              a.behaviour, &p, &device_)) &&
            device_) {
            Log(a.text);
            Log("CreateDevice successful");
            break;
        }
        // Drops whatever a failed attempt left behind, so that after the loop a non-null device_
        // means success.
        device_ = nullptr;
    }
    if (!device_ && variant_ == Variant::Viewer)
        throw IEX::TextException("DWCreateDirect3D: Can't create device");
    // The game goes on without a device. The next ResetDirect3D sees the null pointer and comes
    // back here to try again.
    if (!device_) Log("DWCreateDirect3D: Can't create device");
    // Reached in the game variant even when no device was made, so applied_ alone does not show
    // that one exists; test GetDevice for that.
    applied_ = current_;
}

void D3DWindow::DWDestroyDirect3D() {
    Log(StepLine("D3DWindow::DWDestroyDirect3D").c_str());
    // The device goes before the object that created it. Both pointers are then cleared, which
    // makes a repeated call harmless and lets ResetOnce tell that there is no device.
    if (device_) device_->Release();
    if (direct3d_) direct3d_->Release();
    device_ = nullptr;
    direct3d_ = nullptr;
    Log("D3DWindow::DWDestroyDirect3D successful");
}

void D3DWindow::ResetDirect3D() {
    // Resetting can resize the window, and the size message leads back here. The inner call only
    // leaves a note; current_ already holds the new size, and the outer loop makes another pass
    // with it.
    if (resetting_) {
        resetPending_ = true;
        return;
    }
    resetting_ = true;
    // Clears the flags on every way out, exceptions included. If resetting_ stayed true, all later
    // resets would be put off and none would run.
    struct Done {
        D3DWindow* w;
        ~Done() { w->resetting_ = w->resetPending_ = false; }
    } done{this};
    do {
        // Cleared before the pass, so that just the requests made during it cause another; several
        // of them count as one. A listener that asks for a reset on every DeviceReset would keep
        // this loop running for good.
        resetPending_ = false;
        // The step number is passed by reference and moved on during the reset, so it holds the
        // last stage reached when something throws.
        IEX::Stepped("D3DWindow::ResetDirect3D#%d", [&](int& step) { ResetOnce(step); });
    } while (resetPending_);
}

// Tries a reset in place and falls back to a full rebuild. The step numbers do not rise in running
// order: a plain success passes 1, 4, 11, a failed reset 1, 4, 50, 52, 6, 7.
void D3DWindow::ResetOnce(int& step) {
    if (variant_ == Variant::Viewer) return ViewerResetOnce(step);
    step = 1;
    Log(StepLine("D3DWindow::ResetDirect3D").c_str());
    D3DPRESENT_PARAMETERS p = PresentParameters(current_.mode == SW_SHOWMAXIMIZED);
    step = 4;
    Log(Format("D3DWindow::ResetDirect3D: new Backbuffer Size: (%d, %d)", int(p.BackBufferWidth),
               int(p.BackBufferHeight))
            .c_str());
    D3DWEvent reset;
    reset.type = D3DWEvent::DeviceReset;
    if (device_) {
        HRESULT hr = device_->Reset(&p);
        if (SUCCEEDED(hr)) {
            // Updated before the event goes out, so listeners read the new settings.
            applied_ = current_;
            step = 11;
            Log("ResetDirect3D: Reset successful");
            Send(reset);
            return;
        }
        // The error code changes just the log text; every failure ends in the rebuild below.
        if (hr == E_OUTOFMEMORY)
            Log("ResetDirect3D: D3DDevice->Reset failed (E_OUTOFMEMORY)");
        else if (hr == D3DERR_OUTOFVIDEOMEMORY)
            Log("ResetDirect3D: D3DDevice->Reset failed (D3DERR_OUTOFVIDEOMEMORY)");
        else if (hr == D3DERR_INVALIDCALL)
            Log("ResetDirect3D: D3DDevice->Reset failed (D3DERR_INVALIDCALL)");
        else
            Log("ResetDirect3D: D3DDevice->Reset failed (unknown reason)");
        Log("ResetDirect3D: D3DDevice->Reset failed, trying manual restart");
        step = 50;
        // The old device is given up here, so a pointer obtained earlier from GetDevice must not
        // be used after this and has to be fetched again.
        DWDestroyDirect3D();
    }
    step = 52;
    DWCreateDirect3D();
    step = 6;
    if (device_) {
        // The answer is logged and nothing more; a lost device is still announced with
        // DeviceReset.
        HRESULT hr = device_->TestCooperativeLevel();
        step = 7;
        if (hr == D3DERR_DEVICELOST)
            Log("ResetDirect3D: D3DDevice->TestCooperativeLevel returned D3DERR_DEVICELOST");
        else if (hr == D3DERR_DEVICENOTRESET)
            Log("ResetDirect3D: D3DDevice->TestCooperativeLevel returned D3DERR_DEVICENOTRESET");
        else
            Log("ResetDirect3D: D3DDevice->TestCooperativeLevel succeded");
    }
    // Also sent when the rebuild gave no device, so listeners must check GetDevice for null.
    Send(reset);
}

// Full-screen only while the window has the keyboard focus. A reset that
// fails is reported and, for the errors that cannot pass, thrown; the
// device is not made anew and no event is sent.
void D3DWindow::ViewerResetOnce(int& step) {
    step = 1;
    Log(StepLine("D3DWindow::ResetDirect3D").c_str());
    D3DPRESENT_PARAMETERS p =
        PresentParameters(current_.mode == SW_SHOWMAXIMIZED && GetFocus() == window_);
    step = 4;
    Log(Format("D3DWindow::ResetDirect3D: new Backbuffer Size: (%d, %d)", int(p.BackBufferWidth),
               int(p.BackBufferHeight))
            .c_str());
    // Without a device the viewer does nothing more: no rebuild and no event.
    if (!device_) return;
    HRESULT hr = device_->Reset(&p);
    if (SUCCEEDED(hr)) {
        applied_ = current_;
        step = 11;
        Log("ResetDirect3D: Reset successful");
        D3DWEvent reset;
        reset.type = D3DWEvent::DeviceReset;
        Send(reset);
        return;
    }
    step = 6;
    // Asked for the log line alone. Whether to throw is decided below by hr, the result of the
    // reset itself.
    HRESULT level = device_->TestCooperativeLevel();
    if (level == D3DERR_DEVICELOST)
        Log("ResetDirect3D: D3DDevice->Reset returned D3DERR_DEVICELOST");
    else if (level == D3DERR_DEVICENOTRESET)
        Log("ResetDirect3D: D3DDevice->Reset returned D3DERR_DEVICENOTRESET");
    Log("ResetDirect3D: D3DDevice->Reset failed");
    // Any other failure, such as a lost device, returns normally with the device kept and applied_
    // unchanged, so a later call can try again.
    if (hr == E_OUTOFMEMORY)
        throw IEX::TextException("ResetDirect3D: D3DDevice->Reset failed (E_OUTOFMEMORY)");
    if (hr == D3DERR_OUTOFVIDEOMEMORY)
        throw IEX::TextException(
            "ResetDirect3D: D3DDevice->Reset failed (D3DERR_OUTOFVIDEOMEMORY)");
    if (hr == D3DERR_INVALIDCALL)
        throw IEX::TextException("ResetDirect3D: D3DDevice->Reset failed (D3DERR_INVALIDCALL)");
}

void D3DWindow::ToggleFullscreen() {
    if (current_.mode != SW_SHOWMAXIMIZED) {
        // The mode changes before ShowWindow, because the size message that call can send starts a
        // reset at once and reads it. The explicit reset afterwards covers the case where no size
        // message comes.
        current_.mode = SW_SHOWMAXIMIZED;
        Log("D3DWindow::ToggleFullscreen: calling ShowWindow(SW_SHOWMAXIMIZED)");
        ShowWindow(window_, SW_SHOWMAXIMIZED);
        ResetDirect3D();
        return;
    }
    current_.mode = SW_SHOWNORMAL;
    Log("D3DWindow::ToggleFullscreen: calling ShowWindow(SW_NORMAL)");
    ShowWindow(window_, SW_SHOWNORMAL);
    // Returns to a fixed 800 x 600 at the top left, not to the size held before. current_ learns
    // the resulting client size from the size message.
    SetWindowPos(window_, nullptr, 0, 0, 800, 600, 0);
    ResetDirect3D();
}

}  // namespace I3D
