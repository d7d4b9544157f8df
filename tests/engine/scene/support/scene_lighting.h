#pragma once
// The device set-up a game frame draws the world with: the render states,
// white material and the world's two directional lights.

#include "engine/platform/d3d/d3d8.h"

namespace I3D::testing {

void SetGameRenderStates(IDirect3DDevice8* device);

}  // namespace I3D::testing
