#pragma once
// The glyphs the font drew, read back from a headless device's draws: each
// glyph square's byte value (from the sheet it was drawn with and its
// texture corner) and its cell on the screen (its corners under the draw's
// world transform).

#include <vector>

#include "engine/platform/d3d/headless_device.h"

namespace KorvexTest {

struct DrawnGlyph {
    unsigned code = 0;
    float left = 0, bottom = 0, width = 0, height = 0;
    size_t draw = 0;  // the draw's place in the list
};

// The four font sheets, in order, as the font requests them.
struct FontSheets {
    const IDirect3DBaseTexture8* sheets[4] = {};
    // The sheet's number, or -1 for another texture.
    int SheetOf(const IDirect3DBaseTexture8* texture) const;
};

// The glyphs of one draw made with sheet (its squares in drawing order).
std::vector<DrawnGlyph> GlyphsOf(const I3D::HeadlessDraw& draw, int sheet);
// The glyphs of every draw made with a font sheet, in drawing order.
std::vector<DrawnGlyph> DrawnGlyphs(const std::vector<I3D::HeadlessDraw>& draws,
                                    const FontSheets& font);

}  // namespace KorvexTest
