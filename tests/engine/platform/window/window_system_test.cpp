// The window layer without a display: message order, the quit message,
// synchronous size and destroy messages, the cursor counter and icons.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/window/win_window.h"

namespace {

// Message numbers in the order the window procedure got them. It is global because the procedure
// is a plain function with no access to the fixture.
std::vector<UINT> g_seen;

// Records before calling the default handling, so messages sent from within that handling are
// listed after the one that caused them.
LRESULT Record(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    g_seen.push_back(m);
    return DefWindowProcA(w, m, wp, lp);
}

class WindowSystem : public ::testing::Test {
  protected:
    void SetUp() override {
        I3D::UseHeadlessPlatform();
        WNDCLASSA c;
        c.lpfnWndProc = Record;
        c.lpszClassName = "WindowSystemTest";
        ASSERT_NE(RegisterClassA(&c), 0);
        EXPECT_EQ(RegisterClassA(&c), 0);  // a second class of that name is refused
        window = CreateWindowExA(0, "WindowSystemTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        MSG m;
        // Posted messages are thrown away here without dispatching, and the clear below drops
        // those already delivered during creation. Each test therefore starts with an empty queue
        // and an empty record.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        g_seen.clear();
    }
    void TearDown() override {
        // The window goes before its class. The class must go too, because the next SetUp
        // registers the same name and a duplicate is refused.
        DestroyWindow(window);
        UnregisterClassA("WindowSystemTest", nullptr);
    }
    HWND window = nullptr;
};

TEST_F(WindowSystem, UnknownClassMakesNoWindow) {
    EXPECT_EQ(
        CreateWindowExA(0, "NoSuchClass", "t", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
}

TEST_F(WindowSystem, QuitComesOnlyAfterThePostedMessages) {
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    // Asked for between the two keys, yet it must come out after both.
    PostQuitMessage(3);
    PostMessageA(window, WM_KEYDOWN, 'W', 0);
    MSG m;
    // PM_NOREMOVE leaves the message queued, so the loop below still meets both keys.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, VK_ESCAPE);
    std::vector<UINT> order;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(m.message);
        // Leaving before the dispatch keeps the quit message in m, whose wParam is the exit code
        // 3.
        if (m.message == WM_QUIT) break;
        DispatchMessage(&m);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_QUIT}));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN}));
}

// Nothing here pumps the queue, so whatever is recorded was delivered inside the calls. The four
// messages come from the first show, the resize, the minimise and the restore.
TEST_F(WindowSystem, SizeMessagesArriveInsideTheCallAndOnlyOnChange) {
    ShowWindow(window, SW_SHOWNORMAL);
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_SIZE}));
    ShowWindow(window, SW_SHOWNORMAL);
    SetWindowPos(window, nullptr, 0, 0, 300, 200, 0);
    EXPECT_EQ(g_seen.size(), 1u);  // nothing changed
    SetWindowPos(window, nullptr, 0, 0, 320, 240, 0);
    EXPECT_EQ(g_seen.size(), 2u);
    RECT r;
    GetClientRect(window, &r);
    EXPECT_EQ(r.right, 320);
    ShowWindow(window, SW_MINIMIZE);
    GetClientRect(window, &r);
    // A minimised window has an empty client area; restoring it brings back the 320 set last, not
    // the 300 it was created with.
    EXPECT_EQ(r.right, 0);
    ShowWindow(window, SW_SHOWNORMAL);
    GetClientRect(window, &r);
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(g_seen.size(), 4u);
}

TEST_F(WindowSystem, CloseDestroysOnceAndLaterCallsAreHarmless) {
    // The default answer to WM_CLOSE destroys the window, so all three messages arrive before this
    // call returns.
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(window));
    // The variable still holds the old handle, and each call below must turn it down by returning
    // false.
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_FALSE(ShowWindow(window, SW_SHOWNORMAL));
    RECT r;
    EXPECT_FALSE(GetClientRect(window, &r));
    EXPECT_FALSE(PostMessageA(window, WM_KEYDOWN, 0, 0));
}

TEST_F(WindowSystem, CursorCounterFocusAndClientPoints) {
    // ShowCursor returns the counter after the change: 0 to -1, then back to 0.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    ShowWindow(window, SW_SHOWNORMAL);
    EXPECT_EQ(GetFocus(), window);
    I3D::ForceFocus(reinterpret_cast<HWND>(1));
    EXPECT_EQ(GetFocus(), nullptr);  // a handle that is no window
    I3D::ForceFocus(nullptr);
    // The client area starts at the window's own position here, so the cursor's 90, 60 becomes 90
    // - 100 = -10 and 60 - 50 = 10.
    SetWindowPos(window, nullptr, 100, 50, 300, 200, 0);
    I3D::SetHeadlessCursorPos(90, 60);
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(window, &p);
    EXPECT_EQ(p.x, -10);  // outside the client area
    EXPECT_EQ(p.y, 10);
}

TEST(Icons, LoadsTheLargestBitmapImageAndRefusesBadFiles) {
    auto path = std::filesystem::temp_directory_path() /
                ("korvex_icon_" + std::to_string(getpid()) + ".ico");
    // One 2 x 2 32-bit image: header, entry, bitmap header, pixels, mask.
    std::vector<uint8_t> ico = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 32, 0};
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) ico.push_back(uint8_t(v >> (8 * i)));
    };
    // Byte count of the image: bitmap header, four pixels of 4 bytes, and two mask rows padded to
    // 4 bytes each, 64 in all.
    put32(40 + 16 + 8);
    // The image begins after the 6-byte file header and one 16-byte entry.
    put32(22);
    put32(40);
    put32(2);
    // An icon's bitmap header counts colour and mask rows together, so 2 rows are written as 4.
    put32(4);
    ico.insert(ico.end(), {1, 0, 32, 0});
    for (int i = 0; i < 6; ++i) put32(0);
    for (uint32_t p : {0xFF0000FFu, 0xFF00FF00u, 0x80FF0000u, 0xFFFFFFFFu}) put32(p);
    put32(0);
    put32(0);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(ico.data(), 1, ico.size(), f);
    std::fclose(f);
    EXPECT_NE(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);

    // Byte 14 is the low byte of the image size: 64 becomes 255, and 22 + 255 runs past the file's
    // 86 bytes.
    ico[6 + 8] = 0xFF;  // image size beyond the file
    f = std::fopen(path.c_str(), "wb");
    std::fwrite(ico.data(), 1, ico.size(), f);
    std::fclose(f);
    EXPECT_EQ(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
    std::filesystem::remove(path);
    EXPECT_EQ(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
}

}  // namespace
