// Reading menu files: the panel's keys, entry groups with their carried
// Type and Center, "<key>" texts, line breaks, and values that would break
// the layout.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/ui/support/menu_scene.h"

namespace {

// Checks how the text of a menu file turns into entry positions, sizes and flags, by loading short
// texts and comparing the entries with numbers worked out by hand. The default panel reaches from
// -0.6 to 0.6 and has 32 columns and rows, so one character is 1.2 / 32 = 0.0375 wide and high.
// The first entry's top lies one row under the panel's top, at 0.6 - 0.0375 = 0.5625, and what
// follows moves down by the lines used plus a gap of one row. Later tests feed in broken numbers,
// a very long file and the menus of the run directory.
class MenuLayoutTest : public UiTest::MenuScene {
  protected:
    const I3D::MenuEntry& Entry(int i) const { return menu.Entries()[i]; }
    // y is an entry's lower edge, so the upper edge, from which the rows are counted, needs the
    // height added.
    float Top(int i) const { return Entry(i).y + Entry(i).height; }
    I3D::Menu menu;
};

TEST_F(MenuLayoutTest, TextEntriesOfADefaultPanelStackOneLineApart) {
    LoadText(menu, "[a]\nText=One\n[b]\nText=Two\n[c]\nText=Three\n");
    ASSERT_EQ(menu.Entries().Count(), 3);
    EXPECT_FLOAT_EQ(Entry(0).charHeight, 1.2f / 32);
    EXPECT_FLOAT_EQ(Entry(0).charWidth, 1.2f / 32);
    EXPECT_FLOAT_EQ(Top(0), 0.5625f);
    // One line of text and the gap make two rows, 2 * 0.0375 = 0.075.
    EXPECT_FLOAT_EQ(Top(1), 0.5625f - 0.075f);
    EXPECT_FLOAT_EQ(Top(2), 0.5625f - 0.15f);
    // The text begins one column inside the panel's left edge.
    EXPECT_FLOAT_EQ(Entry(0).x, -0.6f + 1.2f / 32);
    EXPECT_FLOAT_EQ(Entry(2).width, 5 * 0.0375f);
    EXPECT_EQ(Entry(0).type, I3D::MenuEntry::kText);
    EXPECT_EQ(Entry(0).textOffsetX, 0.0f);
}

TEST_F(MenuLayoutTest, ButtonIsOneCharacterWiderAndTwoHigh) {
    LoadText(menu, "[go]\nText=Start\nType=Button\nCommandOnClick=NewGamePA\n");
    ASSERT_EQ(menu.Entries().Count(), 1);
    // Five letters and one extra character give 6 * 0.0375 = 0.225. The half-character offsets
    // below split the extra width and height evenly around the text.
    EXPECT_FLOAT_EQ(Entry(0).width, 0.225f);
    EXPECT_FLOAT_EQ(Entry(0).height, 0.075f);
    EXPECT_FLOAT_EQ(Entry(0).textOffsetX, 0.0375f / 2);
    EXPECT_FLOAT_EQ(Entry(0).textOffsetY, 0.0375f / 2);
    EXPECT_EQ(Entry(0).command, "NewGamePA");
}

TEST_F(MenuLayoutTest, TypeAndCenterCarryOverWhileTheOtherKeysStartAgain) {
    LoadText(menu,
             "[a]\nText=A\nType=Button\nCenter=true\nFontSize=2\nCloseOnClick=true\n"
             "CommandOnClick=Quit\n[b]\nText=BB\n[c]\nText=C\nType=text\nCenter=no\n"
             "[d]\nText=D\nType=Nonsense\n");
    ASSERT_EQ(menu.Entries().Count(), 4);
    EXPECT_EQ(Entry(1).type, I3D::MenuEntry::kButton);
    EXPECT_TRUE(Entry(1).center);
    // Centring puts the entry's middle at 0. "BB" as a button is three characters wide, 0.1125, so
    // x is -0.05625.
    EXPECT_FLOAT_EQ(Entry(1).x, -Entry(1).width / 2);
    EXPECT_FLOAT_EQ(Entry(1).fontSize, 1);
    EXPECT_FALSE(Entry(1).closeOnClick);
    EXPECT_TRUE(Entry(1).command.empty());
    EXPECT_EQ(Entry(2).type, I3D::MenuEntry::kText);
    EXPECT_FALSE(Entry(2).center);
    EXPECT_EQ(Entry(3).type, I3D::MenuEntry::kText);  // any other value keeps it
}

TEST_F(MenuLayoutTest, FirstGroupWithoutTypeOrCenterIsPlainText) {
    LoadText(menu, "[a]\nText=A\n");
    EXPECT_EQ(Entry(0).type, I3D::MenuEntry::kText);
    EXPECT_FALSE(Entry(0).center);
}

TEST_F(MenuLayoutTest, KeyTextIsAnsweredButItsWidthComesFromTheFile) {
    data.answers["orders"] = "Hold the bridge.\\nWait for the tanks.";
    const std::string file = "[o]\nText=<orders>\n[next]\nText=x\n[u]\nText=<unknown>\n";
    LoadText(menu, file);
    ASSERT_EQ(menu.Entries().Count(), 3);
    EXPECT_EQ(Entry(0).text, "Hold the bridge.\nWait for the tanks.");
    // "<orders>" has eight characters with its brackets, so the width is 0.3 however long the
    // answer is.
    EXPECT_FLOAT_EQ(Entry(0).width, 8 * 0.0375f);
    EXPECT_FLOAT_EQ(Top(0) - Top(1), 3 * 0.0375f);  // two lines and the gap
    EXPECT_EQ(Entry(2).text, "");                   // no answer
    // The key is asked for without its brackets.
    EXPECT_EQ(data.asked.at(0), "orders");

    I3D::Menu withoutData;
    // Loaded with false, the same file leaves the text empty although an answer is set, yet the
    // width stays the same because it never depended on the answer.
    LoadText(withoutData, file, false);
    EXPECT_EQ(withoutData.Entries()[0].text, "");
    EXPECT_FLOAT_EQ(withoutData.Entries()[0].width, 8 * 0.0375f);
}

TEST_F(MenuLayoutTest, BackslashNBreaksTheLineAndMovesTheCursorFurther) {
    LoadText(menu,
             "[a]\nText=one\\ntwo\n[b]\nText=next\n[btn]\nText=a\\nb\nType=Button\n[c]\nText=c\n");
    EXPECT_EQ(Entry(0).text, "one\ntwo");
    // The backslash and the n count as two characters: 3 + 2 + 3 = 8.
    EXPECT_FLOAT_EQ(Entry(0).width, 8 * 0.0375f);  // counted as written
    EXPECT_FLOAT_EQ(Top(0) - Top(1), 3 * 0.0375f);
    EXPECT_FLOAT_EQ(Top(2) - Top(3), 5 * 0.0375f);  // two button lines of 2, and 1
}

TEST_F(MenuLayoutTest, GroupsWithoutTextAreSpacersOfTheTextBefore) {
    LoadText(menu, "[gap]\nType=Text\n[a]\nText=a\\nb\n[gap2]\n[b]\nText=b\n");
    ASSERT_EQ(menu.Entries().Count(), 2);
    // A spacer with no text before it takes one line and the gap, so the first real entry starts
    // two rows lower, at 0.4875.
    EXPECT_FLOAT_EQ(Top(0), 0.5625f - 2 * 0.0375f);
    // The spacer after a two-line text reserves two lines as well.
    EXPECT_FLOAT_EQ(Top(0) - Top(1), 3 * 0.0375f + 3 * 0.0375f);
}

TEST_F(MenuLayoutTest, KeyNamesMustMatchExactly) {
    LoadText(menu,
             "[properties]\ncloseonclick=true\nCommandOnClick=Quit\nPosX=-0.5\n"
             "[a]\ntext=ignored\nText=\n[b]\nText=b\nCenter=TRUE\nCloseOnClick=True\n");
    // The group name and the values TRUE and True are accepted in other letter cases, but the key
    // closeonclick is not, so the flag stays off while the two keys after it take effect.
    EXPECT_FALSE(menu.closeOnClick);
    EXPECT_EQ(menu.commandOnClick, "Quit");
    EXPECT_FLOAT_EQ(menu.posX, -0.5f);
    ASSERT_EQ(menu.Entries().Count(), 1);  // a text key in other letters makes no entry
    EXPECT_EQ(Entry(0).text, "b");
    EXPECT_TRUE(Entry(0).center);
    EXPECT_TRUE(Entry(0).closeOnClick);
    EXPECT_FLOAT_EQ(Top(0), 0.5625f - 2 * 0.0375f);  // the ignored group still took its line
}

TEST_F(MenuLayoutTest, ValuesThatWouldBreakTheLayoutTakeTheirDefaults) {
    struct Case {
        const char* properties;
        float columns, rows, sizeX, sizeY;
    };
    // Zero, negative, non-finite and unreadable numbers fall back to the defaults. Positive finite
    // ones are kept even when extreme, as 1e30 and 1e-30 show.
    const Case cases[] = {
        {"Columns=0\nRows=0", 32, 32, 1.2f, 1.2f},
        {"Columns=-4\nRows=-1e30", 32, 32, 1.2f, 1.2f},
        {"Columns=nan\nRows=inf", 32, 32, 1.2f, 1.2f},
        {"Columns=abc\nRows=", 32, 32, 1.2f, 1.2f},
        {"SizeX=nan\nSizeY=-inf", 32, 32, 1.2f, 1.2f},
        {"SizeX=1e30\nSizeY=1e30\nColumns=1e-30", 1e-30f, 32, 1e30f, 1e30f},
        {"Columns=16\nRows=8", 16, 8, 1.2f, 1.2f},
    };
    // The same menu is loaded again for each case, so a value left over from the case before would
    // show up here, such as a size of 1e30 where 1.2 is expected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        LoadText(menu, std::string("[Properties]\n") + c.properties +
                           "\n[a]\nText=Hello\nFontSize=nan\n[b]\nText=World\nType=Button\n");
        EXPECT_FLOAT_EQ(menu.columns, c.columns);
        EXPECT_FLOAT_EQ(menu.rows, c.rows);
        EXPECT_FLOAT_EQ(menu.sizeX, c.sizeX);
        EXPECT_FLOAT_EQ(menu.sizeY, c.sizeY);
        ASSERT_EQ(menu.Entries().Count(), 2);
        EXPECT_FLOAT_EQ(Entry(0).fontSize, 1);
        for (int i = 0; i < 2; ++i) {
            // One NaN among the four makes the whole sum NaN, and so do infinities of opposite
            // sign. A single infinity passes, which matters because 1e30 / 1e-30 is beyond the
            // range of a float.
            EXPECT_FALSE(std::isnan(Entry(i).x + Entry(i).y + Entry(i).width + Entry(i).height));
        }
        menu.Render(Context());  // huge sizes draw no glyph and leave the states as they were
        ExpectFrameStates();
        EXPECT_FALSE(menu.OnClick(std::nanf(""), 0));
    }
}

TEST_F(MenuLayoutTest, TenThousandEntriesLoadAndAnswerClicks) {
    // 2e6 rows over a height of 2e6 make each row 1 high, with the panel's top at 1e6. Ten
    // thousand entries of two rows need 20000, so they fit, and near 1e6 a float still resolves
    // steps of 0.0625, enough to hit the middle of a row.
    std::string file = "[Properties]\nPosY=-1e6\nSizeY=2e6\nRows=2e6\nSpacingX=0\n";
    for (int i = 0; i < 10000; ++i)
        file += "[e" + std::to_string(i) + "]\nText=entry " + std::to_string(i) +
                "\nCommandOnClick=c" + std::to_string(i) + "\n";
    LoadText(menu, file);
    ASSERT_EQ(menu.Entries().Count(), 10000);
    const I3D::MenuEntry& last = Entry(9999);
    // Clicking the last entry shows that the search gets through the whole list and picks the
    // right one.
    EXPECT_TRUE(menu.OnClick(last.x + last.width / 2, last.y + last.height / 2));
    EXPECT_EQ(commands.received.back(), "c9999");
}

TEST_F(MenuLayoutTest, ShippedMenusLoadWithTheirEntries) {
    std::filesystem::current_path(KORVEX_RUN_DIR);
    data.answers["orders"] = "Take the harbour.\\nKeep the bridge standing.";
    for (const char* file : {"MainMenu.ini", "MainGame.ini", "Orders.ini", "MissionComplete.ini",
                             "MissionFailed.ini", "Options.ini", "Help.ini"}) {
        SCOPED_TRACE(file);
        Load(menu, file);
        EXPECT_GE(menu.Entries().Count(), 2);
        for (const I3D::MenuEntry& e : menu.Entries()) {
            EXPECT_GT(e.x, menu.posX) << e.text.c_str();
            EXPECT_LT(e.y + e.height, menu.posY + menu.sizeY) << e.text.c_str();
            // Only a button has its right edge checked; a text entry may run past the panel
            // without failing here.
            if (e.type == I3D::MenuEntry::kButton) {
                EXPECT_LT(e.x + e.width, menu.posX + menu.sizeX);
            }
        }
    }
}

}  // namespace
