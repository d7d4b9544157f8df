/*
 * Averages texels down a mip chain on the CPU. NextMipLevel sizes the smaller image and fills it
 * through MipTexel, which reads at most four texels of the level above. No state is kept, so
 * recomputing one texel alone gives the same value.
 */
#include "engine/resources/mip_levels.h"

#include "engine/resources/texture_flags.h"

namespace I3D {

namespace {

constexpr int kFirstGreyLevel = 4;

// The cast truncates: 255 gives 191.5, so 191, and 0 gives 64.
int TowardsGrey(int c) {
    return static_cast<int>((float(c) - 128.0f) * 0.5f + 128.0f);
}

}  // namespace

uint32_t MipTexel(const uint32_t* above, size_t pitch, int32_t width, int32_t height, int32_t x0,
                  int32_t y0, int level, uint32_t flags) {
    int count = 0, a = 0, r = 0, g = 0, b = 0;
    // The bounds clip the block, so a side of 1 averages a single row or column.
    for (int32_t y = y0; y < y0 + 2 && y < height; ++y) {
        for (int32_t x = x0; x < x0 + 2 && x < width; ++x) {
            uint32_t t = above[size_t(y) * pitch + size_t(x)];
            if ((flags & MipMapIgnoreAlpha0) && (t >> 24) == 0) continue;
            ++count;
            a += int(t >> 24);
            r += int((t >> 16) & 0xFF);
            g += int((t >> 8) & 0xFF);
            b += int(t & 0xFF);
        }
    }
    if (count == 0) return 0;
    a /= count;
    r /= count;
    g /= count;
    b /= count;
    if ((flags & MipMapAlpha60) && a >= 1 && a <= 95) a = 96;
    if ((flags & GrayMipMaps) && level >= kFirstGreyLevel) {
        r = TowardsGrey(r);
        g = TowardsGrey(g);
        b = TowardsGrey(b);
    }
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

int32_t MipSide(int32_t side, int level) {
    // Shifting 32 bits by 32 or more is undefined, so high levels skip the shift.
    int32_t s = level >= 31 ? 0 : side >> level;
    return s < 1 ? 1 : s;
}

TexelImage NextMipLevel(const TexelImage& above, int level, uint32_t flags) {
    TexelImage out(above.width / 2 < 1 ? 1 : above.width / 2,
                   above.height / 2 < 1 ? 1 : above.height / 2);
    for (int32_t j = 0; j < out.height; ++j) {
        // An odd width of 5 gives 2 texels, from columns 0 to 3.
        for (int32_t i = 0; i < out.width; ++i)
            out.At(i, j) = MipTexel(above.texels.data(), size_t(above.width), above.width,
                                    above.height, 2 * i, 2 * j, level, flags);
    }
    return out;
}

}  // namespace I3D
