#pragma once
// The device states of glowing overlays: added to what is drawn, texels of
// alpha 16 or less left out, unlit, the texture clamped at its edges.

#include "engine/platform/d3d/d3d8.h"

namespace I3D {

void SetAdditiveKeyedStates(IDirect3DDevice8* device);

}  // namespace I3D
