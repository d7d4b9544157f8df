#include "engine/platform/dialogs/win_menu.h"

#include <gtest/gtest.h>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/window/win_window.h"

namespace {

// The viewer's bar: "File" (1030) holding "Load..." (1024).
HMENU ViewerBar() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    EXPECT_TRUE(AppendMenuA(file, MF_STRING, 1024, "Load..."));
    EXPECT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<uintptr_t>(file), "File"));
    return bar;
}

}  // namespace

TEST(WindowMenu, ViewerBarHoldsFileAndLoad) {
    HMENU bar = ViewerBar();
    ASSERT_EQ(I3D::GetMenuItemCount(bar), 1);
    EXPECT_STREQ(I3D::GetMenuItemText(bar, 0), "File");
    HMENU file = I3D::MenuPopupForKey(bar, 0);  // F10: the first pop-up
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(I3D::MenuPopupForKey(bar, 'f'), file);
    EXPECT_EQ(I3D::MenuPopupForKey(bar, 'x'), nullptr);
    ASSERT_EQ(I3D::GetMenuItemCount(file), 1);
    EXPECT_EQ(I3D::GetMenuItemId(file, 0), 1024u);
    EXPECT_STREQ(I3D::GetMenuItemText(file, 0), "Load...");
    EXPECT_EQ(I3D::GetMenuItemText(file, 1), nullptr);
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_EQ(I3D::GetMenuItemCount(file), -1);  // the pop-ups go with it
}

TEST(WindowMenu, ControlOChoosesTheLoadItem) {
    HMENU bar = ViewerBar();
    EXPECT_EQ(I3D::MenuShortcutCommand(bar, 'O', true), 1024u);
    EXPECT_EQ(I3D::MenuShortcutCommand(bar, 'o', true), 1024u);
    EXPECT_EQ(I3D::MenuShortcutCommand(bar, 'O', false), 0u);
    EXPECT_EQ(I3D::MenuShortcutCommand(bar, 'W', true), 0u);
    DestroyMenu(bar);
}

TEST(WindowMenu, BarBelongsToItsWindowWhileItLives) {
    EXPECT_FALSE(AppendMenuA(nullptr, MF_STRING, 1, "x"));
    EXPECT_FALSE(AppendMenuA(CreateMenu(), MF_POPUP, 12345, "not a menu"));
    HMENU bar = ViewerBar();
    EXPECT_FALSE(SetMenu(nullptr, bar));
    EXPECT_EQ(GetMenu(nullptr), nullptr);
    DestroyMenu(bar);
}

namespace {

LRESULT Quiet(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

// The bar's strip lies above the client area: the client keeps its size
// and its origin moves down by the strip, until the menu goes again.
TEST(WindowMenu, StripMovesTheClientOriginDownAndKeepsItsSize) {
    I3D::UseHeadlessPlatform();  // a window in memory: no display needed
    WNDCLASSA c;
    c.lpfnWndProc = Quiet;
    c.lpszClassName = "MenuStripTest";
    ASSERT_NE(RegisterClassA(&c), 0);
    HWND window = CreateWindowExA(0, "MenuStripTest", "", 0, 100, 50, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    auto clientPoint = [&](int x, int y) {
        POINT p{x, y};
        ScreenToClient(window, &p);
        return p;
    };
    HMENU bar = ViewerBar();
    ASSERT_TRUE(SetMenu(window, bar));
    RECT r;
    ASSERT_TRUE(GetClientRect(window, &r));
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 300);
    EXPECT_EQ(clientPoint(110, 75).y, 5);
    EXPECT_EQ(clientPoint(110, 60).y, -10);  // on the strip: above the client
    ASSERT_TRUE(SetMenu(window, nullptr));
    EXPECT_EQ(clientPoint(110, 75).y, 25);
    ASSERT_TRUE(SetMenu(window, bar));
    DestroyMenu(bar);  // a window whose menu is destroyed has none
    EXPECT_EQ(GetMenu(window), nullptr);
    EXPECT_EQ(clientPoint(110, 75).y, 25);
    DestroyWindow(window);
    UnregisterClassA("MenuStripTest", nullptr);
}
