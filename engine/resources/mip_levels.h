#pragma once
// The CPU side of a texture's mip chain: each level is a box filter of the
// one above it, with the alpha and grey rules of the load flags. Width and
// height halve separately (never below 1), so non-square textures get the
// same level sizes the device gives them.

#include <cstddef>
#include <cstdint>

#include "engine/resources/texel_image.h"

namespace I3D {

// A side of level `level`: side halved that many times, at least 1.
int32_t MipSide(int32_t side, int level);

// Level `level` built from the level above it. Each texel combines the 2 x 2
// block below it, as far as the block lies inside the level above:
//  - with MipMapIgnoreAlpha0 texels of alpha 0 do not count; when nothing
//    counts the texel is transparent black and the rules below are skipped;
//  - A, R, G, B are the truncated means of the counted texels;
//  - with MipMapAlpha60 an alpha of 1..95 becomes 96;
//  - with GrayMipMaps, from level 4 on, each colour channel becomes
//    (c - 128) * 0.5 + 128, so the pull compounds from level to level.
TexelImage NextMipLevel(const TexelImage& above, int level, uint32_t flags);

// One texel of level `level` by those rules, from the block at (x0, y0) of
// the level above it: width x height texels in rows of pitch texels.
uint32_t MipTexel(const uint32_t* above, size_t pitch, int32_t width, int32_t height, int32_t x0,
                  int32_t y0, int level, uint32_t flags);

}  // namespace I3D
