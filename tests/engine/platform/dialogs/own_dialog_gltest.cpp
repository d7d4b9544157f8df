// A dialog run from its template in a window of its own on a display,
// driven by real pointer and key events from another process while the
// dialog holds this thread: its button and keys reach the listener without
// ending it, only closing its window does, and the device's GL context is
// still the current one afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/frame_capture.h"
#include "engine/platform/dialogs/dialog_window.h"
#include "engine/platform/dialogs/message_window.h"
#include "engine/platform/dialogs/win_dialogs.h"
#include "engine/platform/window/win_window.h"

namespace {

std::vector<UINT> g_messages;

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    g_messages.push_back(m);
    return DefWindowProcA(w, m, wp, lp);
}

class Commands : public DialogListener {
  public:
    void OnCommand(HWND, WPARAM command) override { seen.push_back(command); }
    std::vector<WPARAM> seen;
};

// Ends a dialog that nobody closes (the display's quit request closes it),
// so that a broken dialog fails the test instead of hanging it.
class Watchdog {
  public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                  fired_ = true;
                  std::raise(SIGTERM);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    bool Fired() {
        std::lock_guard<std::mutex> lock(mutex_);
        return fired_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    bool fired_ = false;
    std::thread thread_;
};

class OwnDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        I3D::SelectPlatformBackend(I3D::PlatformBackend::Gl);
        WNDCLASSA c;
        c.lpfnWndProc = Procedure;
        c.lpszClassName = "OwnDialogTest";
        RegisterClassA(&c);
        window = CreateWindowExA(0, "OwnDialogTest", "OwnDialogTest", WS_OVERLAPPEDWINDOW, 0, 0, 64,
                                 48, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr) << "no display";
        ShowWindow(window, SW_SHOWNORMAL);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS p;
        p.Windowed = TRUE;
        p.hDeviceWindow = window;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &p, &device),
                  D3D_OK);
        const char* quiet = std::getenv("KORVEX_NONINTERACTIVE");
        if (quiet) savedQuiet = quiet;
        unsetenv("KORVEX_NONINTERACTIVE");
        I3D::SetDialogsInteractive(true);
    }
    void TearDown() override {
        I3D::SetDialogsInteractive(false);
        if (!savedQuiet.empty()) setenv("KORVEX_NONINTERACTIVE", savedQuiet.c_str(), 1);
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (window) DestroyWindow(window);
        UnregisterClassA("OwnDialogTest", nullptr);
    }
    // The cleared colour read back from the device.
    uint32_t ClearAndRead(D3DCOLOR colour) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
        std::vector<uint32_t> pixels;
        UINT w = 0, h = 0;
        if (!I3D::ReadBackBuffer(device, &pixels, &w, &h) || pixels.empty()) return 0;
        return pixels[pixels.size() / 2] & 0xFFFFFF;
    }

    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    std::string savedQuiet;
};

std::string LongCrashText() {
    std::string text =
        "Game::LoadMission#7: a message long enough to be wrapped at the right edge of the text "
        "box instead of running out of it, as the dialog shows every word of it\r\n\r\nDebug "
        "Data\r\n";
    for (int i = 1; i <= 40; ++i) text += "frame " + std::to_string(i) + ": step text\r\n";
    text += "last line of the debug data";
    return text;
}

}  // namespace

TEST_F(OwnDialog, ButtonAndKeysReachTheListenerAndOnlyClosingEndsIt) {
    const uint32_t before = ClearAndRead(0xFF336699);
    EXPECT_EQ(before, 0x336699u);

    DialogWindow dialog(MessageWindow::DebugDialogInfo("Unhandled Exception"));
    MessageWindow::AddDebugDialogItems(dialog, LongCrashText());

    // The user, in another process: press OK, Escape and Enter, scroll to
    // the end, click the game's window (the dialog is modal: nothing
    // happens), and close the dialog with Alt+F4.
    const std::string shot = std::string("command -v import >/dev/null && import -window root '") +
                             KORVEX_RUN_DIR + "/own_dialog_";
    const std::string user =
        "(id=$(xdotool search --sync --onlyvisible --name '^Unhandled Exception$' | head -n 1); "
        "xdotool mousemove --window $id 250 120 windowfocus --sync $id; sleep 0.3; " +
        shot + "top.png'; " +
        "xdotool mousemove --window $id 52 262 click 1 sleep 0.2 key Escape Return; "
        "xdotool mousemove --window $id 250 120 click 5 click 5 sleep 0.3; " +
        shot + "wheel.png'; xdotool key End; sleep 0.3; " + shot +
        "end.png'; xdotool mousemove 10 10 click 1 sleep 0.2; "
        "xdotool mousemove --window $id 250 120 windowfocus --sync $id key alt+F4) >/dev/null 2>&1 "
        "&";
    ASSERT_EQ(std::system(user.c_str()), 0);

    Commands listener;
    INT_PTR result = -1;
    {
        Watchdog watchdog(std::chrono::seconds(30));
        result = dialog.Run(nullptr, window, &listener);
        EXPECT_FALSE(watchdog.Fired()) << "the dialog did not end by its close";
    }
    EXPECT_EQ(result, 0);
    const std::vector<WPARAM> want = {2, IDCANCEL, IDOK};
    EXPECT_EQ(listener.seen, want);
    EXPECT_FALSE(listener.running);

    // The click on the game's window while the dialog was open is gone.
    g_messages.clear();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message != WM_QUIT) DispatchMessage(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (UINT m : g_messages) {
        EXPECT_NE(m, UINT(WM_LBUTTONDOWN));
        EXPECT_NE(m, UINT(WM_LBUTTONUP));
    }

    // The device draws as before.
    EXPECT_EQ(ClearAndRead(0xFF996633), 0x996633u);
}
