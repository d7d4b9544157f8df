#pragma once
// A PNG overview of every generated texture for a person to look at:
// each texture small (tiling ones as 2 x 2 tiles, so seams show), alpha
// images as grey, the font sheets at full size and sample lines drawn with
// the glyph cells the way the game draws text, at its common sizes.

#include <string>
#include <vector>

#include "tools/content/pack_writer.h"

namespace content {

std::string EncodePng(const Image& image);
// Models are drawn flat-shaded from the front right, textured from the
// pack's own atlases; a closed model whose back faces show (magenta) has
// its winding wrong.
Image ContactSheet(const std::vector<SheetEntry>& entries, const std::vector<SheetModel>& models);

}  // namespace content
