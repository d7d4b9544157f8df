/*
 * Checks menus through their handles alone, with no window created: lookup by position, key and
 * shortcut, and the refusal of null or bogus handles. Each test builds its own copy of one small
 * bar and destroys it at the end.
 */
#include "engine/platform/win_menu.h"

#include <gtest/gtest.h>

#include "engine/platform/win_window.h"

namespace {

// The viewer's bar: "File" (1030) holding "Load..." (1024).
HMENU ViewerBar() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    EXPECT_TRUE(AppendMenuA(file, MF_STRING, 1024, "Load..."));
    // With MF_POPUP the id argument carries the submenu's handle. The bar owns file from here on,
    // so callers destroy only the bar.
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
    // A lower-case letter finds the title "File", so the match ignores case.
    EXPECT_EQ(I3D::MenuPopupForKey(bar, 'f'), file);
    EXPECT_EQ(I3D::MenuPopupForKey(bar, 'x'), nullptr);
    ASSERT_EQ(I3D::GetMenuItemCount(file), 1);
    EXPECT_EQ(I3D::GetMenuItemId(file, 0), 1024u);
    EXPECT_STREQ(I3D::GetMenuItemText(file, 0), "Load...");
    // Index 1 is just past the single item.
    EXPECT_EQ(I3D::GetMenuItemText(file, 1), nullptr);
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_EQ(I3D::GetMenuItemCount(file), -1);  // the pop-ups go with it
}

TEST(WindowMenu, ControlOChoosesTheLoadItem) {
    HMENU bar = ViewerBar();
    EXPECT_EQ(I3D::MenuShortcutCommand(bar, 'O', true), 1024u);
    EXPECT_EQ(I3D::MenuShortcutCommand(bar, 'o', true), 1024u);
    // Without Control the same letter gives 0, meaning no command.
    EXPECT_EQ(I3D::MenuShortcutCommand(bar, 'O', false), 0u);
    EXPECT_EQ(I3D::MenuShortcutCommand(bar, 'W', true), 0u);
    DestroyMenu(bar);
}

TEST(WindowMenu, BarBelongsToItsWindowWhileItLives) {
    EXPECT_FALSE(AppendMenuA(nullptr, MF_STRING, 1, "x"));
    EXPECT_FALSE(AppendMenuA(CreateMenu(), MF_POPUP, 12345, "not a menu"));
    HMENU bar = ViewerBar();
    // The refused call leaves the bar with the test, which must still destroy it.
    EXPECT_FALSE(SetMenu(nullptr, bar));
    EXPECT_EQ(GetMenu(nullptr), nullptr);
    DestroyMenu(bar);
}
