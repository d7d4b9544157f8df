// Mouse and menu input through a real window on a display: events the
// display delivers reach the mouse device and the window's menu bar.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/platform/dialogs/win_dialogs.h"
#include "engine/platform/dialogs/win_menu.h"
#include "engine/platform/input/input.h"
#include "engine/platform/window/win_window.h"

namespace {

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSA c;
        c.lpfnWndProc = &Procedure;
        c.lpszClassName = "InputTestWindow";
        RegisterClassA(&c);
        window_ = CreateWindowExA(0, "InputTestWindow", "Model Editor", 0, 0, 0, 400, 400, nullptr,
                                  nullptr, nullptr, nullptr);
        if (!window_) GTEST_SKIP() << "no display";
        ShowWindow(window_, 1);
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp, when no window was made.
        if (window_) DestroyWindow(window_);
        UnregisterClassA("InputTestWindow", nullptr);
    }
    // Pumps until a message of the kind arrives; its wParam, or -1.
    int64_t WaitFor(UINT kind) {
        // The deadline uses the steady clock, so a change of the system time can't shorten or
        // stretch the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                // The awaited message is returned without being dispatched. Others met on the way
                // go to the window procedure, except WM_QUIT, which belongs to no window.
                if (m.message == kind) return int64_t(m.wParam);
                if (m.message != WM_QUIT) DispatchMessage(&m);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

    HWND window_ = nullptr;
};

}  // namespace

TEST_F(WindowInputTest, ControlOOnTheViewerBarSendsLoad) {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 1024, "Load...");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<uintptr_t>(file), "File");
    ASSERT_TRUE(SetMenu(window_, bar));
    EXPECT_EQ(GetMenu(window_), bar);
    ASSERT_TRUE(I3D::PushMenuKeyForTests(window_, 'o', true, false));
    // 1024 is the id given to "Load..." above; the shortcut arrives as the same command that
    // choosing the item would send.
    EXPECT_EQ(WaitFor(WM_COMMAND), 1024);
    // F10 opens the drop-down; nothing is chosen until an item is.
    ASSERT_TRUE(I3D::PushMenuKeyForTests(window_, 0, false, false));
    // This waits out the full three seconds, since -1 is returned only once the deadline has
    // passed.
    EXPECT_EQ(WaitFor(WM_COMMAND), -1);
    // The bar is taken off the window before it is destroyed, so the window never refers to a dead
    // menu.
    SetMenu(window_, nullptr);
    DestroyMenu(bar);
}

TEST_F(WindowInputTest, ButtonsAndWheelReachTheMouseThroughThePump) {
    I3D::Input input;
    input.Create(window_);
    ASSERT_TRUE(PushMouseButtonForTests(1, true));
    ASSERT_TRUE(PushMouseButtonForTests(1, false));
    ASSERT_TRUE(PushMouseWheelForTests(3));
    // The three events are only queued so far. No pump is called here, so Update alone has to
    // bring them to the mouse.
    input.Update();
    I3D::MouseButtonEvent e;
    ASSERT_TRUE(input.GetEvent(e));
    EXPECT_EQ(e.button, 1);
    EXPECT_EQ(e.released, 0);
    ASSERT_TRUE(input.GetEvent(e));
    EXPECT_EQ(e.released, 1);
    EXPECT_FALSE(input.GetEvent(e));
    // Three notches of 120 each make 360. The wheel adds no button event, which is why the queue
    // was already empty after the press and the release.
    EXPECT_EQ(input.GetWheel(), 360);
}
