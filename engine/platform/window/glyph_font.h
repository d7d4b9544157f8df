#pragma once
// Inside the window layer: the small bitmap font of the window frame (menu
// bars, the platform's own dialogs). Every printable ASCII character has a
// glyph of 5 x 7 pixels; a few lower-case letters and marks reach two rows
// below the line. Other bytes show as a hollow box.

#include <cstdint>
#include <string_view>

namespace I3D::Windows {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 9;  // 7 above the line, 2 below
constexpr int kGlyphAdvance = 6;
constexpr int kGlyphLineHeight = 11;

// Row r (0 at the top, up to kGlyphHeight - 1) of the glyph; bit 4 is the
// leftmost pixel.
uint8_t GlyphRow(char c, int row);
// Width in pixels of a one-line text.
int TextWidth(std::string_view text);

}  // namespace I3D::Windows
