#pragma once
// Inside the window layer: the records behind HMENU, and the menu bar that
// a window with a menu shows in a strip above its client area. Positions
// here are in strip coordinates: (0, 0) is the window's top-left corner and
// the client area begins kMenuBarHeight pixels below it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/win_types.h"

struct PlatformMenu {
    struct Item {
        UINT flags = 0;
        uint32_t id = 0;
        std::string text;
        HMENU popup = nullptr;
    };
    bool isPopup = false;
    std::vector<Item> items;
};

namespace I3D::Windows {

constexpr int kMenuBarHeight = 20;

struct MenuRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

// A bar as it stands: which title is open (-1: none) and which item of its
// drop-down is lit (-1: none).
struct MenuBarView {
    const PlatformMenu* bar = nullptr;
    int open = -1;
    int lit = -1;
};

MenuRect TitleRect(const PlatformMenu& bar, int title);
// The title under the point, or -1.
int TitleAt(const PlatformMenu& bar, int x, int y);
// The drop-down of the title's pop-up; empty when the title has none.
MenuRect DropDownRect(const PlatformMenu& bar, int title);
MenuRect DropDownItemRect(const PlatformMenu& bar, int title, int item);
// The item under the point that can be chosen (no separators, no nested
// pop-ups), or -1.
int DropDownItemAt(const PlatformMenu& bar, int title, int x, int y);
// Whether the pop-up item can be chosen.
bool Choosable(const PlatformMenu::Item& item);

// What the device paints over the frame: boxes first, in order, then the
// labels in the window frame's font.
struct MenuPicture {
    struct Box {
        MenuRect rect;
        uint32_t rgb = 0;
    };
    struct Label {
        int x = 0, y = 0;
        std::string text;
        uint32_t rgb = 0;
    };
    std::vector<Box> boxes;
    std::vector<Label> labels;
};

MenuPicture PaintMenuBar(const MenuBarView& view, int width);

// The picture of the window's bar; false when the window has none.
bool MenuBarPictureOf(HWND window, MenuPicture* picture);

}  // namespace I3D::Windows
