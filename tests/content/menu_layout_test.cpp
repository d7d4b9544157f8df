// The shipped menus laid out as the menu reader lays them out: every entry
// and every line of text inside its panel, no two buttons on top of each
// other. The orders panel is checked with the longest orders of the pack.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/support/pack_files.h"
#include "engine/core/ini_loader.h"
#include "engine/core/text_format.h"

namespace {

using ContentTest::DataDir;
using ContentTest::ReadBytes;

// Corners with y growing upward: x0, y0 is the lower left and x1, y1 the upper right. Inside and
// Overlap rely on that order.
struct Box {
    float x0, y0, x1, y1;
};

struct Laid {
    std::string group;
    bool button = false;
    Box frame;  // the clickable rectangle
    Box ink;    // where the text's lines are drawn
};

// A missing key gives the fallback, while a value that is no number gives 0 through atof.
float Value(const IniLoader& ini, const char* key, float fallback) {
    const char* v = ini.GetValue("Properties", key);
    return v ? float(std::atof(v)) : fallback;
}

// Breaks at the two characters backslash and n, as the ini files write a line break. There is at
// least one line in the result, so an empty text still counts as one line in Layout. A backslash
// before any other character is kept.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines{""};
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            lines.push_back("");
            ++i;
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

// The longest orders text of the shipped missions, as its lines.
std::string LongestOrders() {
    std::string longest;
    // Length is measured in lines, not characters. The strict comparison keeps the first of
    // several equally long texts, and without any orders the result is empty.
    size_t most = 0;
    for (const auto& file : ContentTest::FilesUnder(DataDir() / "Missions", ".ini")) {
        const IniLoader ini = IniLoader::FromText(ReadBytes(DataDir() / "Missions" / file));
        const char* orders = ini.GetValue("Properties", "Orders");
        if (!orders) continue;
        const size_t lines = SplitLines(orders).size();
        if (lines > most) most = lines, longest = orders;
    }
    return longest;
}

std::vector<Laid> Layout(const IniLoader& ini, Box& panel) {
    const float posX = Value(ini, "PosX", -0.6f), posY = Value(ini, "PosY", -0.6f);
    const float sizeX = Value(ini, "SizeX", 1.2f), sizeY = Value(ini, "SizeY", 1.2f);
    const float columns = Value(ini, "Columns", 32), rows = Value(ini, "Rows", 32);
    // Spacing is counted in 1/32 of the panel's height, across as well as down, whatever Rows and
    // Columns say. With the defaults u is 1.2 / 32 = 0.0375, so the cursor starts at -0.5625,
    // 0.5625.
    const float u = sizeY / 32;
    panel = {posX, posY, posX + sizeX, posY + sizeY};
    float cx = posX + u * Value(ini, "SpacingX", 1),
          cy = posY + sizeY - u * Value(ini, "SpacingY", 1);
    // Both stay in force from group to group: an entry without Type or Center takes that of the
    // entry before it. The font size does not, it falls back to 1 in each group.
    bool button = false, center = false;
    std::string previousText;
    std::vector<Laid> laid;
    for (int32_t g = 0; g < ini.GetGroupCount(); ++g) {
        if (I3D::EqualsNoCase(ini.GetGroupName(g), "Properties")) continue;
        const char* fontSize = ini.GetValue(g, "FontSize");
        const float f = fontSize ? float(std::atof(fontSize)) : 1.0f;
        if (const char* type = ini.GetValue(g, "Type")) button = I3D::EqualsNoCase(type, "Button");
        if (const char* c = ini.GetValue(g, "Center")) center = I3D::EqualsNoCase(c, "true");
        const float cw = f / columns * sizeX, ch = sizeY / rows * f;
        const char* text = ini.GetValue(g, "Text");
        const std::string written = text ? text : "";
        // The width comes from the text as written, so "<orders>" counts 8 characters and each
        // line break counts 2.
        const float n = text ? float(written.size()) : 10;
        // A button is one character wider than its text and two characters high: with the default
        // cell of 0.0375, a four-letter button measures 0.1875 by 0.075.
        const float w = button ? (n + 1) * cw : n * cw, h = button ? 2 * ch : ch;
        // Centring is about x = 0, not about the panel's own middle. The cursor cy marks the
        // entry's top edge and y its bottom.
        const float x = center ? -w / 2 : cx, y = cy - h;
        const std::string shown = written == "<orders>" ? LongestOrders() : written;
        const std::vector<std::string> lines = SplitLines(text ? shown : previousText);
        // Moves the cursor for the next entry, after y was taken for this one. A one-line text
        // moves it by 2 character heights and a one-line button by 3, which leaves one height free
        // below either.
        cy -= (float(lines.size()) * (button ? 2 : 1) + 1) * ch;
        // A group without text places nothing, but has already moved the cursor down by the line
        // count of the last text shown.
        if (!text) continue;
        size_t longest = 0;
        for (const std::string& line : lines) longest = std::max(longest, line.size());
        // Inside a button the text is set in by half a character on each axis, so a single line
        // sits in the middle of the two-character height.
        const float tx = x + (button ? cw / 2 : 0), top = y + ch + (button ? ch / 2 : 0);
        // Lines are drawn 1.5 character heights apart from the top down.
        Laid entry{
            ini.GetGroupName(g),
            button,
            {x, y, x + w, y + h},
            {tx, top - ch - float(lines.size() - 1) * 1.5f * ch, tx + float(longest) * cw, top}};
        laid.push_back(entry);
        previousText = shown;
    }
    return laid;
}

// The small tolerance lets an entry touch the panel's edge in spite of float rounding.
bool Inside(const Box& b, const Box& panel) {
    const float e = 1e-4f;
    return b.x0 >= panel.x0 - e && b.x1 <= panel.x1 + e && b.y0 >= panel.y0 - e &&
           b.y1 <= panel.y1 + e;
}

// Strict comparisons: buttons that merely share an edge do not overlap.
bool Overlap(const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

TEST(MenuLayout, EntriesStayInsideTheirPanelsAndButtonsApart) {
    const auto menus = ContentTest::FilesUnder(DataDir() / "Menus", ".ini");
    // Without a fixed count, an empty or wrong folder would let the loop pass with nothing
    // checked.
    ASSERT_EQ(menus.size(), 7u);
    for (const auto& file : menus) {
        SCOPED_TRACE(file.string());
        const IniLoader ini = IniLoader::FromText(ReadBytes(DataDir() / "Menus" / file));
        Box panel;
        const std::vector<Laid> laid = Layout(ini, panel);
        EXPECT_FALSE(laid.empty());
        EXPECT_TRUE(Inside(panel, {-1, -1, 1, 1}));
        for (size_t i = 0; i < laid.size(); ++i) {
            // A text entry's frame counts every character of all its lines;
            // only clicks inside the panel reach it, so only buttons must fit.
            if (laid[i].button) {
                EXPECT_TRUE(Inside(laid[i].frame, panel)) << laid[i].group;
            }
            EXPECT_TRUE(Inside(laid[i].ink, panel)) << laid[i].group << " text";
            // Starting at i + 1 looks at each pair once and never compares a button with itself.
            for (size_t k = i + 1; k < laid.size(); ++k)
                if (laid[i].button && laid[k].button) {
                    EXPECT_FALSE(Overlap(laid[i].frame, laid[k].frame))
                        << laid[i].group << " / " << laid[k].group;
                }
        }
    }
}

}  // namespace
