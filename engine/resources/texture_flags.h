#pragma once
// The load flags of a texture request: one 32-bit set passed by the caller,
// to which the options file may add.

#include <cstdint>

namespace I3D {

enum TextureLoadFlag : uint32_t {
    // A texel whose R + G + B is 0 gets alpha 0.
    AlphaColorKeyZero = 0x001,
    // Transparent texels take the colour of their opaque neighbours, so that
    // bilinear filtering does not bleed a key colour into cut-out edges.
    AlphaCCBilinearOptimize = 0x002,
    // Texels with alpha 0 are left out of mip averages.
    MipMapIgnoreAlpha0 = 0x004,
    // A mip texel whose averaged alpha is 1..95 gets alpha 96.
    MipMapAlpha60 = 0x008,
    // From mip level 4 on, colours are pulled halfway towards grey 128 per level.
    GrayMipMaps = 0x020,
    // A texel with R = 255, G = 0, B = 255 gets alpha 0.
    AlphaColorKeyMagenta = 0x040,
    // The field holding the alpha every texel starts with (DefaultAlphaValue).
    DefaultAlpha = 0x380,
};

// The starting alpha the DefaultAlpha field selects: 0x000 and 0x380 give
// 255; 0x080 gives 0, 0x100 32, 0x180 64, 0x200 96, 0x280 128, 0x300 192.
inline int DefaultAlphaValue(uint32_t flags) {
    static constexpr int kTable[8] = {255, 0, 32, 64, 96, 128, 192, 255};
    return kTable[(flags & DefaultAlpha) >> 7];
}

}  // namespace I3D
