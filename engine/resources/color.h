#pragma once
// Colours are 32-bit words 0xAARRGGBB: A in bits 24-31, R in 16-23, G in
// 8-15, B in 0-7. The texture manager and the terrain painter share these.

#include <cstdint>

namespace I3D {

// Each channel clamped to 0..255, then packed.
uint32_t PackColor(int a, int r, int g, int b);

// The four channels of a colour as integers 0..255.
void UnpackColor(uint32_t color, int& a, int& r, int& g, int& b);

// Every channel plus amount, alpha included.
uint32_t AddBrightness(uint32_t color, int amount);

// Per channel c0 * t + c1 * (1 - t), truncated towards zero, then packed:
// t is the weight of the first colour.
uint32_t LerpColor(uint32_t c0, uint32_t c1, float t);

}  // namespace I3D
