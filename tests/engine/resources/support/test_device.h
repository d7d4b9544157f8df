#pragma once
// The headless device of resource tests, and texel readers.

#include <cstdint>

#include "engine/platform/d3d/d3d8.h"
#include "support/headless_device.h"

namespace KorvexTest {

using TestDevice = HeadlessDevice;

// Texel (x, y) of one level of a texture (locks and unlocks it).
uint32_t TexelAt(IDirect3DTexture8* texture, UINT level, UINT x, UINT y);
// Width and height of a level.
void LevelSize(IDirect3DTexture8* texture, UINT level, UINT& width, UINT& height);

}  // namespace KorvexTest
