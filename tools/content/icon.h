#pragma once

#include "tools/content/pack_writer.h"

namespace content {

// Korvex.ico: 16, 32 and 48 pixel images, 32-bit with an AND mask.
void WriteIcon(PackWriter& pack);

}  // namespace content
