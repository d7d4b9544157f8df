#pragma once
// The one bitmap font of the program: four sheets of 64 glyphs each
// ("Textures\TypeB1_white.bmp" to "TypeB4_white.bmp", 8 x 8 cells), one
// square per byte value, drawn additively in normalised screen coordinates
// (x and y from -1 to 1, y up).

#include "engine/resources/render_context.h"

namespace I3D {

// Draws a zero-terminated 8-bit text with the first line's top at (x, y).
// Each byte is one glyph cell of width charWidth and height charHeight; a
// line feed starts the next line (gap + 1) character heights lower, at x
// again. The glyph cells are placed on the screen here and drawn with one
// draw per font sheet the text uses, under the identity world transform;
// afterwards the world transform and stage 0 hold what drawing glyph by
// glyph would have left (the last cell placed, the last byte's sheet). The
// font is built on the first call; the render states are set for the text
// and given back afterwards (lighting on, alpha test and blending off, view
// and projection from the context). Callers pass 0.5 as the gap.
void DrawText(const RenderContext& context, const char* text, float x, float y, float charWidth,
              float charHeight, float gap);

// After the device was made anew (and the texture cache emptied): fetches
// the four sheets again and makes the font's buffers anew. Builds
// the font when it was never built.
void ReloadFont(const RenderContext& context);

// Gives up the font's buffers; the next text builds it again. For the end
// of the program and for tests that throw their device away.
void ReleaseFont();

}  // namespace I3D
