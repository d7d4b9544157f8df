/*
 * Turns text into rows in two stages: WrapText resolves line ends and tabs, and WrapLine then cuts
 * each finished line to the width. TextScroll only keeps a position within the resulting row
 * count.
 */
#include "engine/platform/window/text_box.h"

#include <algorithm>

namespace I3D::Windows {

namespace {

void WrapLine(std::string line, size_t columns, std::vector<std::string>* out) {
    while (line.size() > columns) {
        // The blank may sit just past the last column, because it is dropped: "ab cd" at 2 columns
        // gives "ab" and "cd".
        size_t cut = line.rfind(' ', columns);
        if (cut == std::string::npos || cut == 0) {
            out->push_back(line.substr(0, columns));
            line.erase(0, columns);
            continue;
        }
        out->push_back(line.substr(0, cut));
        line.erase(0, cut + 1);
    }
    out->push_back(std::move(line));
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, int columns) {
    const size_t width = size_t(std::max(1, columns));
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            WrapLine(std::move(line), width, &lines);
            line.clear();
        } else {
            line += c == '\t' ? ' ' : c;
        }
    }
    WrapLine(std::move(line), width, &lines);
    return lines;
}

void TextScroll::By(int count) {
    // Text shorter than the box gives 0, so it cannot scroll.
    const int last = std::max(0, lines_ - visible_);
    first_ = std::clamp(first_ + count, 0, last);
}

}  // namespace I3D::Windows
