// Where the menu bar puts its titles and its drop-down, and what it paints.

#include "engine/platform/window/menu_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/platform/dialogs/win_menu.h"
#include "engine/platform/window/glyph_font.h"

namespace {

using namespace I3D::Windows;

// Each test gets a fresh bar: "File" opens a drop-down and "Help" is a plain command. The
// drop-down's middle entry is a separator, so item positions 0 and 2 can be chosen and 1 cannot.
class MenuBarLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        bar = CreateMenu();
        file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, 1024, "Load...");
        AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(file, MF_STRING, 1031, "Quit");
        // With MF_POPUP the id argument carries the submenu's handle, which makes this entry title
        // 0 with a drop-down.
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "File");
        AppendMenuA(bar, MF_STRING, 1050, "Help");
    }
    void TearDown() override { DestroyMenu(bar); }
    HMENU bar = nullptr;
    HMENU file = nullptr;
};

TEST_F(MenuBarLayout, TitlesSitSideBySideInTheStripAndDropDownsBelowIt) {
    const MenuRect first = TitleRect(*bar, 0), second = TitleRect(*bar, 1);
    EXPECT_EQ(first.y, 0);
    EXPECT_LE(first.height, kMenuBarHeight);
    // Title 1 starts on the pixel where title 0 ends, so no x between them belongs to neither.
    EXPECT_EQ(second.x, first.x + first.width);
    EXPECT_GT(first.width, TextWidth("File"));
    EXPECT_EQ(TitleAt(*bar, first.x + 1, 10), 0);
    EXPECT_EQ(TitleAt(*bar, second.x + 1, 10), 1);
    EXPECT_EQ(TitleAt(*bar, second.x + second.width + 5, 10), -1);
    // This x still lies over "File"; only the y below the strip makes it a miss.
    EXPECT_EQ(TitleAt(*bar, first.x + 1, kMenuBarHeight + 1), -1);

    const MenuRect box = DropDownRect(*bar, 0);
    EXPECT_EQ(box.y, kMenuBarHeight);
    EXPECT_EQ(box.x, first.x);
    EXPECT_GT(box.width, TextWidth("Load..."));
    EXPECT_EQ(DropDownRect(*bar, 1).width, 0);  // a plain command has none
    // Items stack without gaps; the separator can never be chosen.
    const MenuRect load = DropDownItemRect(*bar, 0, 0), line = DropDownItemRect(*bar, 0, 1),
                   quit = DropDownItemRect(*bar, 0, 2);
    EXPECT_EQ(line.y, load.y + load.height);
    EXPECT_EQ(quit.y, line.y + line.height);
    EXPECT_LE(quit.y + quit.height, box.y + box.height);
    EXPECT_EQ(DropDownItemAt(*bar, 0, load.x + 3, load.y + 3), 0);
    // The separator takes up a row but answers -1, and "Quit" keeps position 2 instead of moving
    // up to 1.
    EXPECT_EQ(DropDownItemAt(*bar, 0, line.x + 3, line.y + 3), -1);
    EXPECT_EQ(DropDownItemAt(*bar, 0, quit.x + 3, quit.y + 3), 2);
    EXPECT_EQ(DropDownItemAt(*bar, 0, box.x + box.width + 2, quit.y + 3), -1);
    // The bar has titles 0 and 1 only, so an index past them must answer -1.
    EXPECT_EQ(DropDownItemAt(*bar, 5, 10, 30), -1);
}

TEST_F(MenuBarLayout, PictureShowsTheTitlesAndOnlyAnOpenDropDown) {
    // The braces hold the menu, the open title and the lit item, with -1 for none; 400 is the
    // width to paint.
    MenuPicture closed = PaintMenuBar({bar, -1, -1}, 400);
    ASSERT_EQ(closed.labels.size(), 2u);
    EXPECT_EQ(closed.labels[0].text, "File");
    EXPECT_EQ(closed.labels[1].text, "Help");
    EXPECT_EQ(closed.boxes.front().rect.width, 400);
    for (const auto& b : closed.boxes) EXPECT_LE(b.rect.y + b.rect.height, kMenuBarHeight);

    MenuPicture open = PaintMenuBar({bar, 0, 2}, 400);
    // Two titles come first, then the two drop-down texts; the separator adds no label.
    ASSERT_EQ(open.labels.size(), 4u);
    EXPECT_EQ(open.labels[2].text, "Load...");
    EXPECT_EQ(open.labels[3].text, "Quit");
    // The lit item is drawn in the open title's colours.
    EXPECT_EQ(open.labels[3].rgb, open.labels[0].rgb);
    EXPECT_NE(open.labels[2].rgb, open.labels[3].rgb);
}

TEST(WindowFont, EveryPrintableCharacterHasItsOwnGlyph) {
    auto bits = [](char c) {
        uint64_t all = 0;
        // Rows are packed five bits apiece into one number so that whole glyphs compare at once.
        // That holds up to 12 rows (60 bits); with more, the top rows would be shifted out.
        for (int r = 0; r < kGlyphHeight; ++r) all = all << 5 | GlyphRow(c, r);
        return all;
    };
    EXPECT_EQ(bits(' '), 0u);
    std::vector<uint64_t> seen;
    for (char c = '!'; c <= '~'; ++c) {
        SCOPED_TRACE(c);
        const uint64_t b = bits(c);
        EXPECT_NE(b, 0u);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), b), 0);
        seen.push_back(b);
    }
    // A byte outside printable ASCII shows as the box, and rows outside
    // the cell are empty.
    EXPECT_EQ(bits('\x01'), bits('\xE9'));
    EXPECT_EQ(GlyphRow('A', -1), 0);
    EXPECT_EQ(GlyphRow('A', kGlyphHeight), 0);
    EXPECT_EQ(GlyphRow('g', kGlyphHeight - 1) != 0, true);  // hangs below the line
    // The blank column after the last character is not counted, hence the -1, yet an empty text is
    // 0 wide and not -1.
    EXPECT_EQ(TextWidth("File"), 4 * kGlyphAdvance - 1);
    EXPECT_EQ(TextWidth(""), 0);
}

}  // namespace
