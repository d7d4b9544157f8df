#include "engine/resources/color.h"

#include <cmath>

namespace I3D {

namespace {

int Clamp255(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// A channel from float arithmetic: anything outside the channel range
// clamps anyway, so the float is bounded before it becomes an integer.
int TruncateChannel(float v) {
    if (std::isnan(v)) return 0;
    if (v < -1.0f) return -1;
    if (v > 256.0f) return 256;
    return static_cast<int>(v);
}

}  // namespace

uint32_t PackColor(int a, int r, int g, int b) {
    return (uint32_t(Clamp255(a)) << 24) | (uint32_t(Clamp255(r)) << 16) |
           (uint32_t(Clamp255(g)) << 8) | uint32_t(Clamp255(b));
}

void UnpackColor(uint32_t color, int& a, int& r, int& g, int& b) {
    a = int((color >> 24) & 0xFF);
    r = int((color >> 16) & 0xFF);
    g = int((color >> 8) & 0xFF);
    b = int(color & 0xFF);
}

uint32_t LerpColor(uint32_t c0, uint32_t c1, float t) {
    int a0, r0, g0, b0, a1, r1, g1, b1;
    UnpackColor(c0, a0, r0, g0, b0);
    UnpackColor(c1, a1, r1, g1, b1);
    float s = 1.0f - t;
    return PackColor(TruncateChannel(a0 * t + a1 * s), TruncateChannel(r0 * t + r1 * s),
                     TruncateChannel(g0 * t + g1 * s), TruncateChannel(b0 * t + b1 * s));
}

}  // namespace I3D
