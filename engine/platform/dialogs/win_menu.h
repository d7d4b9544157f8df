#pragma once
// Window menus: a menu bar of pop-ups whose items send WM_COMMAND with
// their identifier to the window. A window with a menu shows the bar in a
// strip above its client area (the client keeps its size; the window grows
// by the strip). A click on a title opens its drop-down, and a click on an
// item chooses it. From the keyboard, F10, or Alt and the first letter of a
// title, opens a drop-down; arrows walk it, Enter chooses and Escape closes
// it, and while it is open keys are the menu's. Ctrl+O chooses the bar's
// load or open item at once.

#include <cstdint>

#include "engine/platform/win_types.h"

using UINT_PTR = uintptr_t;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// item: the command identifier, or with MF_POPUP the pop-up's HMENU.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text);
// The window takes the menu bar (null removes it); the window owns it from
// then on.
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
// Destroys the menu and its pop-ups.
BOOL DestroyMenu(HMENU menu);

namespace I3D {

// The command a key chooses at once in the menu bar: Ctrl+O gives the
// first item whose text starts with "Load" or "Open"; 0 for none.
uint32_t MenuShortcutCommand(HMENU bar, char letter, bool control);
// The pop-up of the bar that Alt and letter open (F10: letter 0, the
// first pop-up); null for none.
HMENU MenuPopupForKey(HMENU bar, char letter);
// The number of items in a menu, and an item's identifier and text.
int GetMenuItemCount(HMENU menu);
uint32_t GetMenuItemId(HMENU menu, int index);
const char* GetMenuItemText(HMENU menu, int index);

// Test support: queues a key press (a letter, or 0 for F10) on the
// window's display side, read at the next pump. False when the window has
// none.
bool PushMenuKeyForTests(HWND window, char letter, bool control, bool alt);

}  // namespace I3D
