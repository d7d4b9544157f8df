#pragma once
// Turns a colour bitmap and an optional alpha bitmap into texels, applying
// the alpha rules of the load flags.

#include <cstdint>

#include "engine/resources/bitmap.h"
#include "engine/resources/texel_image.h"

namespace I3D {

// Every texel starts with the DefaultAlpha value; the colour keys of the
// flags then clear it; a pixel of the alpha bitmap, when there is one,
// replaces it whatever those gave (an 8-bit alpha bitmap's stored byte, the
// palette is not consulted; a 24-bit one's mean of three bytes). An 8-bit
// colour bitmap is decoded through its palette. The colour bitmap must have
// pixel rows and the alpha bitmap its size. False when a palette index lies
// outside the file's palette.
bool DecodeTexels(const Bitmap& colour, const Bitmap* alpha, uint32_t flags, TexelImage& out);

// One pass over the image: each transparent texel that is not black takes
// the truncated mean colour of its opaque neighbours (up to eight, each
// counted once whatever its alpha) and stays transparent. Only opaque texels
// are sources, so the order of visiting does not matter.
void BleedIntoTransparent(TexelImage& image);

}  // namespace I3D
