// The lines a read-only text box shows and how far it scrolls.

#include "engine/platform/window/text_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using I3D::Windows::TextScroll;
using I3D::Windows::WrapText;
using Lines = std::vector<std::string>;

TEST(TextBox, LinesEndAtEveryLineBreakAndWrapAtBlanks) {
    struct Case {
        const char* text;
        int columns;
        Lines want;
    };
    const Case cases[] = {
        {"", 10, {""}},
        {"one\r\ntwo\nthree\rfour", 10, {"one", "two", "three", "four"}},
        {"message\r\n\r\nDebug Data", 20, {"message", "", "Debug Data"}},
        {"ends with a break\r\n", 40, {"ends with a break", ""}},
        {"the quick brown fox", 10, {"the quick", "brown fox"}},
        {"abcdefghijklmnop", 5, {"abcde", "fghij", "klmno", "p"}},
        {"a\tb", 5, {"a b"}},
        {"exactly10c", 10, {"exactly10c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WrapText(c.text, c.columns), c.want);
    }
    // Nothing is lost: every character of a long text is on some line.
    std::string text;
    for (int i = 0; i < 200; ++i) text += "word" + std::to_string(i) + " ";
    size_t shown = 0;
    for (const std::string& line : WrapText(text, 37)) {
        EXPECT_LE(line.size(), 37u);
        shown += line.size();
    }
    size_t blanks = 0;
    for (char c : text) blanks += c == ' ';
    EXPECT_GE(shown + blanks, text.size());
}

TEST(TextBox, ScrollStaysInsideTheText) {
    TextScroll scroll(50, 20);
    EXPECT_TRUE(scroll.CanScroll());
    scroll.By(-3);
    EXPECT_EQ(scroll.First(), 0);
    scroll.By(3);
    EXPECT_EQ(scroll.First(), 3);
    scroll.Pages(1);
    EXPECT_EQ(scroll.First(), 22);  // a page keeps one line in view
    scroll.Bottom();
    EXPECT_EQ(scroll.First(), 30);  // the last line is at the bottom
    scroll.By(5);
    EXPECT_EQ(scroll.First(), 30);
    scroll.Top();
    EXPECT_EQ(scroll.First(), 0);

    TextScroll fits(5, 20);
    EXPECT_FALSE(fits.CanScroll());
    fits.Bottom();
    EXPECT_EQ(fits.First(), 0);
    TextScroll tiny(3, 0);  // a box too small for a line still shows one
    EXPECT_EQ(tiny.Visible(), 1);
}

}  // namespace
