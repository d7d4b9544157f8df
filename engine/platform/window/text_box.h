#pragma once
// Inside the window layer: the text of a read-only multi-line box as the
// lines it shows (broken at line ends and wrapped at blanks to the box's
// width), and the part of them that is scrolled into view.

#include <string>
#include <string_view>
#include <vector>

namespace I3D::Windows {

// CR LF, LF and a lone CR end a line; a line longer than columns breaks
// after its last blank that fits, or inside a word that alone is longer.
// Tabs become blanks. Always at least one line.
std::vector<std::string> WrapText(std::string_view text, int columns);

class TextScroll {
  public:
    TextScroll(int lines, int visible) : lines_(lines), visible_(visible < 1 ? 1 : visible) {}
    int First() const { return first_; }
    int Visible() const { return visible_; }
    int Lines() const { return lines_; }
    bool CanScroll() const { return lines_ > visible_; }
    // Moves the first shown line by count lines, staying inside the text.
    void By(int count);
    void Pages(int count) { By(count * (visible_ > 1 ? visible_ - 1 : 1)); }
    void Top() { first_ = 0; }
    void Bottom() { By(lines_); }

  private:
    int lines_;
    int visible_;
    int first_ = 0;
};

}  // namespace I3D::Windows
