// The viewer's window on the headless backend: maximising with the focus
// goes full-screen, restoring goes back, and every size message reaches the
// listeners twice, the first time before the device is rebuilt.

#include "tools/viewer/viewer_window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/d3d_faults.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/support/data_folder.h"

namespace {

// Notes for each size message whether the device had been rebuilt for it.
struct SizeRecorder : IEV::EventListener<I3D::D3DWEvent> {
    // Stores the number of resets seen so far with each size message. A pair such as 0, 1
    // therefore means one message before the rebuild and one after it.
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
    // The desktop size sets the back buffer width of 1024 that is expected once the window is
    // maximised.
    I3D::SetHeadlessDesktopSize(1024, 768);
    SizeRecorder recorder;  // outlives the window, which sends WM_DESTROY as it goes
    Flarebox::ViewerWindow window;
    window.AddListener(&recorder);
    window.Create(SW_SHOWNORMAL, "Model Editor", 400, 400);
    ASSERT_NE(window.GetDevice(), nullptr);
    HWND hwnd = window.GetHWND();

    SetWindowPos(hwnd, nullptr, 0, 0, 500, 300, 0);
    // The whole list is compared, so this also shows that creating the window sent no size message
    // to the listener.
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
    // Without the focus the window still grows to the desktop's width, but the device stays
    // windowed. Mode and size are thus decided separately.
    EXPECT_EQ(I3D::HeadlessParametersOf(window.GetDevice())->Windowed, TRUE);
    EXPECT_EQ(I3D::HeadlessParametersOf(window.GetDevice())->BackBufferWidth, 1024u);
    ShowWindow(hwnd, SW_SHOWNORMAL);

    // The same maximising as above, now with the focus on the viewer, which is the only difference
    // that leads to full-screen.
    I3D::ForceFocus(hwnd);
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    EXPECT_EQ(window.GetCurrentSettings().mode, SW_SHOWMAXIMIZED);
    EXPECT_EQ(I3D::HeadlessParametersOf(window.GetDevice())->Windowed, FALSE);

    ShowWindow(hwnd, SW_SHOWNORMAL);
    EXPECT_EQ(window.GetCurrentSettings().mode, SW_SHOWNORMAL);
    EXPECT_EQ(I3D::HeadlessParametersOf(window.GetDevice())->Windowed, TRUE);
    // Width 500 is the size set before maximising, so the earlier size must be remembered through
    // both changes.
    EXPECT_EQ(I3D::HeadlessParametersOf(window.GetDevice())->BackBufferWidth, 500u);

    // Minimised: no client area, so the rebuild waits; both events still come.
    int resets = recorder.resets;
    size_t sizes = recorder.resetsAtSize.size();
    // The message is sent by hand with a client size of 0 by 0; the window itself is not
    // minimised.
    SendMessageA(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(recorder.resets, resets);
    EXPECT_EQ(recorder.resetsAtSize.size(), sizes + 2);
    // The forced focus is shared by the whole process, so it is given up before its windows go,
    // and later tests do not inherit it.
    I3D::ForceFocus(nullptr);
    DestroyWindow(elsewhere);
    UnregisterClassA("OtherProgram", nullptr);
}

// Reads the log afresh on each call, so lines written since the last call are seen. Without a log
// file the list is empty.
std::vector<std::string> LogLines() {
    std::ifstream in("Direct3D.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Compares whole lines. That keeps "Reset failed" apart from "Reset failed, trying manual
// restart", which starts with the same words.
bool Logged(const std::string& line) {
    for (const std::string& l : LogLines())
        if (l == line) return true;
    return false;
}

TEST(ViewerWindow, LogsItsStepsItsOwnWayAndThrowsTheResetsThatCannotPass) {
    KorvexTest::DataFolder folder;
    I3D::UseHeadlessPlatform();
    // Faults are global to the process, so any left over from an earlier test are cleared before
    // the device is made.
    I3D::ClearD3DTestFaults();
    SizeRecorder recorder;
    Flarebox::ViewerWindow window;
    window.AddListener(&recorder);
    window.Create(SW_SHOWNORMAL, "Model Editor", 400, 400);
    EXPECT_TRUE(Logged("D3DWindow::Create..."));
    EXPECT_TRUE(Logged("D3DWindow::DWCreateDirect3D..."));
    EXPECT_FALSE(Logged("D3DWindow::Create:"));

    // A lost device: logged, no event, no restart; then the errors that are thrown.
    I3D::D3DTestFaults().resetResults = {D3DERR_DEVICELOST};
    // Both the reset and the question about the device's state answer "lost", so the window has to
    // give up for now without throwing.
    I3D::D3DTestFaults().cooperativeLevels = {D3DERR_DEVICELOST};
    window.ResetDirect3D();
    EXPECT_TRUE(Logged("ResetDirect3D: D3DDevice->Reset returned D3DERR_DEVICELOST"));
    EXPECT_TRUE(Logged("ResetDirect3D: D3DDevice->Reset failed"));
    EXPECT_TRUE(Logged("ResetDirect3D: mode: windowed"));
    EXPECT_FALSE(Logged("ResetDirect3D: D3DDevice->Reset failed, trying manual restart"));
    EXPECT_EQ(recorder.resets, 0);
    // Pairs each result with the exact text to be thrown. The error's name in brackets is what
    // tells the three apart.
    const struct {
        HRESULT result;
        const char* text;
    } thrown[] = {
        {E_OUTOFMEMORY, "ResetDirect3D: D3DDevice->Reset failed (E_OUTOFMEMORY)"},
        {D3DERR_OUTOFVIDEOMEMORY,
         "ResetDirect3D: D3DDevice->Reset failed (D3DERR_OUTOFVIDEOMEMORY)"},
        {D3DERR_INVALIDCALL, "ResetDirect3D: D3DDevice->Reset failed (D3DERR_INVALIDCALL)"},
    };
    for (const auto& t : thrown) {
        // One failing result is queued for each round, and the same device is used again after
        // each throw.
        I3D::D3DTestFaults().resetResults = {t.result};
        try {
            window.ResetDirect3D();
            // Reached only if the reset returned normally, which counts as a failure here.
            ADD_FAILURE() << t.text;
        } catch (const IEX::TextException& e) {
            EXPECT_STREQ(e.Text(), t.text);
        }
    }
    I3D::ClearD3DTestFaults();
    // The count goes from 0 to 1 only now, so none of the failed resets above told the listeners
    // of a rebuilt device.
    window.ResetDirect3D();
    EXPECT_EQ(recorder.resets, 1) << "the device still works";
}

TEST(ViewerWindow, ADeviceThatCannotBeMadeIsThrown) {
    KorvexTest::DataFolder folder;
    I3D::UseHeadlessPlatform();
    // Hardware, mixed and software vertex processing all fail, so no weaker kind of device is left
    // to fall back to.
    I3D::D3DTestFaults().failingBehaviours = D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                             D3DCREATE_MIXED_VERTEXPROCESSING |
                                             D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    Flarebox::ViewerWindow window;
    try {
        window.Create(SW_SHOWNORMAL, "Model Editor", 400, 400);
        ADD_FAILURE() << "no exception";
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "DWCreateDirect3D: Can't create device");
    }
    // Clears the faults so that tests running later in this process can make a device again.
    I3D::ClearD3DTestFaults();
}

}  // namespace
