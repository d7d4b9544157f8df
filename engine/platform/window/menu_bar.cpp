/*
 * Lays out, hit-tests and paints a window's menu bar and its open drop-down. Positions are
 * computed afresh from the menu's items on each call, and hit-testing and painting use the same
 * rectangle functions, so what is lit is what a click finds. A title index leads through PopupOf
 * to its pop-up, whose items are then stacked downwards by height. Nothing is drawn directly:
 * PaintMenuBar returns a list of boxes and labels for the device to paint.
 */
#include "engine/platform/window/menu_bar.h"

#include <algorithm>

#include "engine/platform/dialogs/win_menu.h"
#include "engine/platform/window/glyph_font.h"

namespace I3D::Windows {

namespace {

constexpr int kTitlePadding = 7;
constexpr int kFirstTitleX = 2;
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 7;
constexpr int kDropDownBorder = 2;
constexpr int kItemTextIndent = 14;
constexpr int kDropDownMinWidth = 100;

constexpr uint32_t kBarColour = 0xE6E6E6;
constexpr uint32_t kBarEdgeColour = 0xA8A8A8;
constexpr uint32_t kTextColour = 0x000000;
constexpr uint32_t kLitColour = 0x2F5FB7;
constexpr uint32_t kLitTextColour = 0xFFFFFF;
constexpr uint32_t kDropDownColour = 0xF5F5F5;
constexpr uint32_t kDropDownEdgeColour = 0x7A7A7A;
constexpr uint32_t kSeparatorColour = 0xB8B8B8;
constexpr uint32_t kDisabledTextColour = 0x8C8C8C;

// Item positions are running sums of these heights, so the box height and the item rows must both
// take them from here.
int ItemHeight(const PlatformMenu::Item& item) {
    return (item.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
}

// Null for a title out of range, including the -1 of a closed bar, as well as for a title without
// a pop-up. Callers therefore need only this one test.
const PlatformMenu* PopupOf(const PlatformMenu& bar, int title) {
    if (title < 0 || size_t(title) >= bar.items.size()) return nullptr;
    return bar.items[size_t(title)].popup;
}

// Text top for a one-line label centred in a row of the given height.
int LabelTop(const MenuRect& row) {
    // 7 is the part of a glyph above the line; the two rows below it are left out of the centring.
    // In a title row 19 high the text starts 6 down.
    return row.y + (row.height - 7) / 2;
}

}  // namespace

bool Choosable(const PlatformMenu::Item& item) {
    return !(item.flags & MF_SEPARATOR) && !item.popup;
}

// A title starts where the widths of those before it end. With texts 24 and 30 pixels wide, the
// first title is at x = 2 with width 38 and the second at x = 40 with width 44. An index outside
// the bar gives width 0, which contains no point.
MenuRect TitleRect(const PlatformMenu& bar, int title) {
    MenuRect r;
    r.x = kFirstTitleX;
    r.y = 0;
    // The bottom row of the strip is the edge line and belongs to no title.
    r.height = kMenuBarHeight - 1;
    for (int i = 0; i <= title && size_t(i) < bar.items.size(); ++i) {
        r.width = TextWidth(bar.items[size_t(i)].text) + 2 * kTitlePadding;
        if (i < title) r.x += r.width;
    }
    if (title < 0 || size_t(title) >= bar.items.size()) r.width = 0;
    return r;
}

int TitleAt(const PlatformMenu& bar, int x, int y) {
    for (size_t i = 0; i < bar.items.size(); ++i)
        if (TitleRect(bar, int(i)).Contains(x, y)) return int(i);
    return -1;
}

MenuRect DropDownRect(const PlatformMenu& bar, int title) {
    const PlatformMenu* popup = PopupOf(bar, title);
    if (!popup) return MenuRect();
    MenuRect r;
    r.x = TitleRect(bar, title).x;
    r.y = kMenuBarHeight;
    int widest = 0;
    // Starts with the top and bottom borders. Three items and a separator make 4 + 3 * 18 + 7 =
    // 65.
    r.height = 2 * kDropDownBorder;
    for (const auto& item : popup->items) {
        widest = std::max(widest, TextWidth(item.text));
        r.height += ItemHeight(item);
    }
    // A widest text of 60 needs 60 + 28 + 4 = 92 and is raised to the minimum of 100.
    r.width = std::max(kDropDownMinWidth, widest + 2 * kItemTextIndent + 2 * kDropDownBorder);
    return r;
}

MenuRect DropDownItemRect(const PlatformMenu& bar, int title, int item) {
    const PlatformMenu* popup = PopupOf(bar, title);
    if (!popup || item < 0 || size_t(item) >= popup->items.size()) return MenuRect();
    const MenuRect box = DropDownRect(bar, title);
    MenuRect r;
    r.x = box.x + kDropDownBorder;
    r.width = box.width - 2 * kDropDownBorder;
    r.y = box.y + kDropDownBorder;
    // Separators are shorter than items, so the offset has to be summed and cannot be a
    // multiplication.
    for (int i = 0; i < item; ++i) r.y += ItemHeight(popup->items[size_t(i)]);
    r.height = ItemHeight(popup->items[size_t(item)]);
    return r;
}

// Separators and nested pop-ups are passed over, so a point on one gives -1 just as a point
// outside does.
int DropDownItemAt(const PlatformMenu& bar, int title, int x, int y) {
    const PlatformMenu* popup = PopupOf(bar, title);
    if (!popup) return -1;
    for (size_t i = 0; i < popup->items.size(); ++i)
        if (Choosable(popup->items[i]) && DropDownItemRect(bar, title, int(i)).Contains(x, y))
            return int(i);
    return -1;
}

// Boxes are listed back to front, because later ones cover earlier ones. Labels own copies of
// their text, so the picture does not depend on the menu afterwards.
MenuPicture PaintMenuBar(const MenuBarView& view, int width) {
    MenuPicture picture;
    if (!view.bar) return picture;
    const PlatformMenu& bar = *view.bar;
    picture.boxes.push_back({{0, 0, width, kMenuBarHeight - 1}, kBarColour});
    picture.boxes.push_back({{0, kMenuBarHeight - 1, width, 1}, kBarEdgeColour});
    for (size_t i = 0; i < bar.items.size(); ++i) {
        const MenuRect r = TitleRect(bar, int(i));
        const bool open = int(i) == view.open;
        if (open) picture.boxes.push_back({r, kLitColour});
        picture.labels.push_back({r.x + kTitlePadding, LabelTop(r), bar.items[i].text,
                                  open ? kLitTextColour : kTextColour});
    }
    const PlatformMenu* popup = PopupOf(bar, view.open);
    if (!popup) return picture;
    const MenuRect box = DropDownRect(bar, view.open);
    picture.boxes.push_back({box, kDropDownEdgeColour});
    // One pixel smaller on each side than the box before it, which leaves that one showing as a
    // border.
    picture.boxes.push_back(
        {{box.x + 1, box.y + 1, box.width - 2, box.height - 2}, kDropDownColour});
    for (size_t i = 0; i < popup->items.size(); ++i) {
        const auto& item = popup->items[i];
        const MenuRect r = DropDownItemRect(bar, view.open, int(i));
        if (item.flags & MF_SEPARATOR) {
            // A one-pixel line, 3 rows down in the 7 of a separator and 4 pixels in from both
            // ends.
            picture.boxes.push_back(
                {{r.x + 4, r.y + r.height / 2, r.width - 8, 1}, kSeparatorColour});
            continue;
        }
        const bool lit = int(i) == view.lit;
        if (lit) picture.boxes.push_back({r, kLitColour});
        // An item that cannot be chosen keeps the disabled colour even if the view names it as
        // lit.
        const uint32_t colour = !Choosable(item) ? kDisabledTextColour
                                : lit            ? kLitTextColour
                                                 : kTextColour;
        picture.labels.push_back({r.x + kItemTextIndent, LabelTop(r), item.text, colour});
    }
    return picture;
}

}  // namespace I3D::Windows
