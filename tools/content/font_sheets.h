#pragma once

#include <string>

#include "tools/content/pack_writer.h"

namespace content {

// The four glyph sheets TypeB1..4_white.bmp: codes 64k..64k+63 in an 8 x 8
// grid of 32-texel cells, white on black. Codes below 32, 127 and 128-159
// stay blank; 160-255 are the Latin-1 characters.
void WriteFontSheets(PackWriter& pack, const std::string& fontFile);

}  // namespace content
