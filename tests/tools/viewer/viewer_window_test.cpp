// The viewer's window on the headless backend: maximising with the focus
// goes full-screen, restoring goes back, and every size message reaches the
// listeners twice, the first time before the device is rebuilt.

#include "tools/viewer/viewer_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/d3d8_backend.h"
#include "engine/platform/headless_device.h"
#include "engine/platform/win_window.h"
#include "engine/resources/support/data_folder.h"

namespace {

// Notes for each size message whether the device had been rebuilt for it.
struct SizeRecorder : IEV::EventListener<I3D::D3DWEvent> {
    void OnEvent(I3D::D3DWEvent e) override {
        if (e.type == I3D::D3DWEvent::DeviceReset) ++resets;
        if (e.type == I3D::D3DWEvent::WindowMessage && e.msg == WM_SIZE)
            resetsAtSize.push_back(resets);
    }
    int resets = 0;
    std::vector<int> resetsAtSize;
};

TEST(ViewerWindow, MaximisingWithTheFocusGoesFullScreenAndRestoringComesBack) {
    KorvexTest::DataFolder folder;  // the window's log goes here
    I3D::UseHeadlessPlatform();
    I3D::SetHeadlessDesktopSize(1024, 768);
    SizeRecorder recorder;  // outlives the window, which sends WM_DESTROY as it goes
    Flarebox::ViewerWindow window;
    window.AddListener(&recorder);
    window.Create(SW_SHOWNORMAL, "Model Editor", 400, 400);
    ASSERT_NE(window.GetDevice(), nullptr);
    HWND hwnd = window.GetHWND();

    SetWindowPos(hwnd, nullptr, 0, 0, 500, 300, 0);
    EXPECT_EQ(recorder.resetsAtSize, (std::vector<int>{0, 1})) << "before and after the rebuild";
    EXPECT_EQ(I3D::HeadlessParametersOf(window.GetDevice())->BackBufferWidth, 500u);

    WNDCLASSA other;
    other.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) {
        return DefWindowProcA(w, m, wp, lp);
    };
    other.lpszClassName = "OtherProgram";
    RegisterClassA(&other);
    HWND elsewhere = CreateWindowExA(0, "OtherProgram", "other", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                     100, nullptr, nullptr, nullptr, nullptr);
    I3D::ForceFocus(elsewhere);  // another window has the focus: stays a window
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    EXPECT_EQ(window.GetCurrentSettings().mode, SW_SHOWNORMAL);
    EXPECT_EQ(I3D::HeadlessParametersOf(window.GetDevice())->Windowed, TRUE);
    EXPECT_EQ(I3D::HeadlessParametersOf(window.GetDevice())->BackBufferWidth, 1024u);
    ShowWindow(hwnd, SW_SHOWNORMAL);

    I3D::ForceFocus(hwnd);
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    EXPECT_EQ(window.GetCurrentSettings().mode, SW_SHOWMAXIMIZED);
    EXPECT_EQ(I3D::HeadlessParametersOf(window.GetDevice())->Windowed, FALSE);

    ShowWindow(hwnd, SW_SHOWNORMAL);
    EXPECT_EQ(window.GetCurrentSettings().mode, SW_SHOWNORMAL);
    EXPECT_EQ(I3D::HeadlessParametersOf(window.GetDevice())->Windowed, TRUE);
    EXPECT_EQ(I3D::HeadlessParametersOf(window.GetDevice())->BackBufferWidth, 500u);

    // Minimised: no client area, so the rebuild waits; both events still come.
    int resets = recorder.resets;
    size_t sizes = recorder.resetsAtSize.size();
    SendMessageA(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(recorder.resets, resets);
    EXPECT_EQ(recorder.resetsAtSize.size(), sizes + 2);
    I3D::ForceFocus(nullptr);
    DestroyWindow(elsewhere);
    UnregisterClassA("OtherProgram", nullptr);
}

}  // namespace
