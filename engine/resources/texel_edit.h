#pragma once
// The pieces of a texel edit that keeps a mip chain current, shared by the
// texture manager's immediate edits and the deferred ones: the level-0
// change, the 2 x 2 means of the chain and the square of an area edit.

#include <cstdint>
#include <cstring>

#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/texture_level.h"

namespace I3D {

struct TexelChannels {
    int a = 0, r = 0, g = 0, b = 0;
};

// The mean of the 2 x 2 block that holds (x, y), as far as it lies inside a
// level of width x height: each channel summed, scaled and truncated.
TexelChannels BlockMean(const LockedLevel& level, int32_t width, int32_t height, int32_t x,
                        int32_t y);

// The packed mean of a whole 2 x 2 block, two texels of one row and the two
// under them: what BlockMean gives for it. Each row's pair is read as one
// word whose channels are summed in 16-bit lanes, four at a time (a sum of
// four channels needs ten bits, and each lane has sixteen); the two texels'
// lanes are then folded together.
inline uint32_t WholeBlockMean(const uint32_t* top, const uint32_t* bottom) {
    constexpr uint64_t kEven = 0x00FF00FF00FF00FFull;
    uint64_t upper, lower;
    std::memcpy(&upper, top, sizeof upper);
    std::memcpy(&lower, bottom, sizeof lower);
    uint64_t even = (upper & kEven) + (lower & kEven);
    uint64_t odd = ((upper >> 8) & kEven) + ((lower >> 8) & kEven);
    even += even >> 32;
    odd += odd >> 32;
    return uint32_t(((even >> 2) & 0x00FF00FFu) | (((odd >> 2) & 0x00FF00FFu) << 8));
}

// Level 0's description; raises the texture manager's Brightness text when
// it cannot be had.
D3DSURFACE_DESC DescribeLevel0ForBrightness(IDirect3DTexture8* texture);

// Level 0's texel (x, y) gains amount in every channel; false (and nothing
// changed) when it lies outside a level 0 of width x height. With blockMean
// and further levels, the mean of the changed texel's block for level 1 is
// stored there. Raises the texture manager's Brightness texts when level 0
// cannot be locked or unlocked.
bool BrightenLevel0(IDirect3DTexture8* texture, uint32_t width, uint32_t height, int x, int y,
                    int amount, TexelChannels* blockMean);

// Calls edit(x + i, y + j) for i from -radius to radius (outer loop) and j
// from -radius to radius, skipping texels outside a level 0 of that size.
template <class Edit>
void ForEachTexelOfSquare(uint32_t width, uint32_t height, int x, int y, int radius, Edit&& edit) {
    int64_t iFrom = -int64_t(radius) > -int64_t(x) ? -int64_t(radius) : -int64_t(x);
    int64_t iTo = int64_t(width) - 1 - x < radius ? int64_t(width) - 1 - x : int64_t(radius);
    int64_t jFrom = -int64_t(radius) > -int64_t(y) ? -int64_t(radius) : -int64_t(y);
    int64_t jTo = int64_t(height) - 1 - y < radius ? int64_t(height) - 1 - y : int64_t(radius);
    for (int64_t i = iFrom; i <= iTo; ++i)
        for (int64_t j = jFrom; j <= jTo; ++j) edit(int(x + i), int(y + j));
}

}  // namespace I3D
