#pragma once
// Colours are 32-bit words 0xAARRGGBB: A in bits 24-31, R in 16-23, G in
// 8-15, B in 0-7. The texture manager and the terrain painter share these.

#include <cstdint>

namespace I3D {

// Each channel clamped to 0..255, then packed.
uint32_t PackColor(int a, int r, int g, int b);

// The four channels of a colour as integers 0..255.
void UnpackColor(uint32_t color, int& a, int& r, int& g, int& b);

// Every channel plus amount, alpha included, each clamped to 0..255.
// Ground darkening does this hundreds of times a frame, so it works on two
// channels at a time in 16-bit lanes, where a channel's carry or borrow
// shows in bit 8 of its lane and never reaches the next lane.
inline uint32_t AddBrightness(uint32_t color, int amount) {
    if (amount <= -255) return 0;
    if (amount >= 255) return 0xFFFFFFFFu;
    constexpr uint32_t kEven = 0x00FF00FFu, kBit8 = 0x01000100u;
    const uint32_t step = uint32_t(amount < 0 ? -amount : amount) * 0x00010001u;
    uint32_t even = color & kEven, odd = (color >> 8) & kEven;
    if (amount < 0) {
        // With bit 8 set first, it stays set exactly where the channel is
        // at least the step; elsewhere the channel becomes 0.
        even = (even | kBit8) - step;
        odd = (odd | kBit8) - step;
        even &= ((even >> 8) & 0x00010001u) * 0xFFu;
        odd &= ((odd >> 8) & 0x00010001u) * 0xFFu;
    } else {
        // Bit 8 is set where the sum passed 255: the channel becomes 255.
        even += step;
        odd += step;
        even = (even | ((even >> 8) & 0x00010001u) * 0xFFu) & kEven;
        odd = (odd | ((odd >> 8) & 0x00010001u) * 0xFFu) & kEven;
    }
    return even | (odd << 8);
}

// Per channel c0 * t + c1 * (1 - t), truncated towards zero, then packed:
// t is the weight of the first colour.
uint32_t LerpColor(uint32_t c0, uint32_t c1, float t);

}  // namespace I3D
