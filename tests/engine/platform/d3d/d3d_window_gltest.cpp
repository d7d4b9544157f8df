// The Direct3D window on a real display: a resize made from outside (by
// the X server, as a window manager or the user would) arrives as WM_SIZE
// and rebuilds the device.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/d3d_faults.h"
#include "engine/platform/d3d/d3d_window.h"
#include "engine/platform/d3d/frame_capture.h"
#include "engine/platform/window/win_window.h"

namespace {

// Drives a D3DWindow on the Gl backend through a resize requested by xdotool and through a
// fullscreen round trip, then checks events, log lines, settings and pixels. The fixture moves the
// process into a directory of its own, because the log is read by the relative name Direct3D.txt.
// Each test registers its Recorder before Create and then alternates actions with Pump, which
// dispatches waiting messages so that the window can react and the Recorder can note it.
std::vector<std::string> LogLines() {
    std::ifstream in("Direct3D.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Recorder : IEV::EventListener<I3D::D3DWEvent> {
    std::vector<I3D::D3DWEvent> events;
    void OnEvent(I3D::D3DWEvent e) override { events.push_back(e); }
    int Sizes() const {
        int n = 0;
        // Each comparison adds 0 or 1. The type is tested along with msg, so an event of another
        // type does not count, whatever its msg holds.
        for (const auto& e : events)
            n += e.type == I3D::D3DWEvent::WindowMessage && e.msg == WM_SIZE;
        return n;
    }
    int Resets() const {
        int n = 0;
        for (const auto& e : events) n += e.type == I3D::D3DWEvent::DeviceReset;
        return n;
    }
};

// Pumps and dispatches messages for the given time or until done says so.
template <class Done>
void Pump(int milliseconds, Done done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // done is asked once a round, after the queue has been drained, so more messages may have been
    // dispatched by the time it stops the loop.
    while (std::chrono::steady_clock::now() < end && !done()) {
        MSG m;
        // WM_QUIT is taken off the queue and dropped, so it does not end the pumping early.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message != WM_QUIT) DispatchMessage(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class D3DWindowOnDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        I3D::SelectPlatformBackend(I3D::PlatformBackend::Gl);
        I3D::ClearD3DTestFaults();
        // The process id keeps the logs of test processes running at the same time apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("korvex_d3dwindow_gl_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Leave the directory before removing it; it is the current one until here.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_, old_;
};

TEST_F(D3DWindowOnDisplay, RealResizeSendsOneWmSizeAndResetsTheDevice) {
    // Declared before the window and so destroyed after it: the window has been given its address
    // and can still send events while it goes.
    Recorder recorder;
    I3D::D3DWindow window;
    window.AddListener(&recorder);
    window.Create(1, "KorvexResizeTest", 320, 240);
    ASSERT_NE(window.GetDevice(), nullptr);
    // Start-up echoes of the display bring no size message.
    Pump(400, [] { return false; });
    EXPECT_EQ(recorder.Sizes(), 0);
    // Marks the end of the log so far, so that the comparison below sees just the lines the resize
    // adds.
    size_t before = LogLines().size();

    // The anchored pattern matches the whole title, and %@ applies the resize to all windows
    // found.
    std::string command =
        "xdotool search --name '^KorvexResizeTest$' windowsize %@ 400 300 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Waits up to five seconds but returns soon after the first reset.
    Pump(5000, [&] { return recorder.Resets() > 0; });
    ASSERT_GE(recorder.Sizes(), 1);
    EXPECT_EQ(recorder.Resets(), recorder.Sizes());
    // Ends on the last WM_SIZE; the assertion above guarantees there is one.
    const I3D::D3DWEvent* size = nullptr;
    for (const auto& e : recorder.events)
        if (e.msg == WM_SIZE) size = &e;
    // lParam packs the width in the low 16 bits and the height above them: 300 * 65536 + 400 gives
    // 400 and 300.
    EXPECT_EQ(size->lParam & 0xFFFF, 400);
    EXPECT_EQ(size->lParam >> 16, 300);

    auto lines = LogLines();
    // The comparison is exact, so a second reset or a stray line fails it.
    std::vector<std::string> fresh(lines.begin() + long(before), lines.end());
    const std::vector<std::string> expected = {
        "D3DWindow::OnWindowMessage: WM_SIZE, not fullscreen",
        "new Size: (400, 300)",
        "D3DWindow::OnWindowMessage: calling ResetDirect3D",
        "D3DWindow::ResetDirect3D:",
        "mode: windowed",
        "D3DWindow::ResetDirect3D: new Backbuffer Size: (400, 300)",
        "ResetDirect3D: Reset successful"};
    EXPECT_EQ(fresh, expected);

    IDirect3DSurface8* target = nullptr;
    window.GetDevice()->GetRenderTarget(&target);
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    // GetRenderTarget hands out a counted reference, which must be given back.
    target->Release();
    EXPECT_EQ(desc.Width, 400u);
    EXPECT_EQ(desc.Height, 300u);

    // From the next frame on the whole new drawable is drawn to.
    IDirect3DDevice8* device = window.GetDevice();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x0040B0FF, 1, 0);
    std::vector<uint32_t> frame;
    UINT w = 0, h = 0;
    ASSERT_TRUE(I3D::ReadBackBuffer(device, &frame, &w, &h));
    // The bottom right pixel, index 299 * 400 + 399 = 119999, lies outside the old 320 x 240 area.
    // The mask drops the alpha byte.
    EXPECT_EQ(frame[size_t(h - 1) * w + (w - 1)] & 0xFFFFFF, 0x40B0FFu);
}

TEST_F(D3DWindowOnDisplay, ToggleToFullScreenAndBack) {
    Recorder recorder;
    I3D::D3DWindow window;
    window.AddListener(&recorder);
    window.Create(1, "KorvexToggleTest", 800, 600);
    window.ToggleFullscreen();
    Pump(500, [] { return false; });
    ASSERT_NE(window.GetDevice(), nullptr);
    // Mode 3 is what the settings report in full screen; after the second toggle they report 1.
    EXPECT_EQ(window.GetCurrentSettings().mode, 3);
    // The 640 x 480 back buffer is the whole desktop, the picture scaled.
    IDirect3DDevice8* device = window.GetDevice();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x0040B0FF, 1, 0);
    std::vector<uint32_t> frame;
    UINT w = 0, h = 0;
    ASSERT_TRUE(I3D::ReadBackBuffer(device, &frame, &w, &h));
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(window.GetDirect3D()->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop), D3D_OK);
    EXPECT_EQ(w, desktop.Width);
    EXPECT_EQ(h, desktop.Height);
    EXPECT_EQ(frame.back() & 0xFFFFFF, 0x40B0FFu);
    window.ToggleFullscreen();
    Pump(500, [] { return false; });
    RECT client;
    GetClientRect(window.GetHWND(), &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_EQ(window.GetCurrentSettings().mode, 1);
    // A lower bound: at least one reset for each of the two toggles.
    EXPECT_GE(recorder.Resets(), 2);
}

}  // namespace
