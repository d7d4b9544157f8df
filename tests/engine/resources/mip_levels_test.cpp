/*
 * Checks how a texel image is reduced to its next mip level: side lengths, the averaging of texel
 * blocks and the variants switched on by flags. Each test builds a small image of 32-bit texels
 * with alpha in the top byte, passes it to NextMipLevel with the number of the level being made
 * and the flags, and compares the result exactly. Fractions are dropped, not rounded, so expected
 * channels are the floor of the computed value.
 */
#include "engine/resources/mip_levels.h"

#include <gtest/gtest.h>

#include "engine/resources/texture_flags.h"

namespace I3D {
namespace {

TexelImage Filled(int32_t w, int32_t h, uint32_t texel) {
    TexelImage image(w, h);
    for (uint32_t& t : image.texels) t = texel;
    return image;
}

// A side never falls below 1: 3 halves to 1.5, cut to 1. Level 40 exceeds the bits of a 32-bit
// side, where a bare shift would be undefined in C++.
TEST(ResourcesMipLevels, SidesHalveSeparatelyAndStopAtOne) {
    EXPECT_EQ(MipSide(256, 0), 256);
    EXPECT_EQ(MipSide(256, 3), 32);
    EXPECT_EQ(MipSide(4, 5), 1);
    EXPECT_EQ(MipSide(3, 1), 1);
    EXPECT_EQ(MipSide(7, 40), 1);
}

TEST(ResourcesMipLevels, BoxFilterOfTheBlock) {
    TexelImage image(2, 2);
    image.At(0, 0) = 0xFF000000u;
    image.At(1, 0) = 0xFF0000FFu;
    image.At(0, 1) = 0x00FF0000u;
    image.At(1, 1) = 0x0000FF03u;
    TexelImage next = NextMipLevel(image, 1, 0);
    ASSERT_EQ(next.width, 1);
    ASSERT_EQ(next.height, 1);
    // A = 510/4 = 127, R = 255/4 = 63, G = 63, B = 258/4 = 64.
    EXPECT_EQ(next.At(0, 0), 0x7F3F3F40u);
}

TEST(ResourcesMipLevels, NonSquareLevelsCoverTheWholeImage) {
    // 4 x 2: the left half is black, the right half white.
    TexelImage image(4, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) image.At(x, y) = x < 2 ? 0xFF000000u : 0xFFFFFFFFu;
    }
    TexelImage one = NextMipLevel(image, 1, 0);
    ASSERT_EQ(one.width, 2);
    ASSERT_EQ(one.height, 1);
    EXPECT_EQ(one.At(0, 0), 0xFF000000u);
    EXPECT_EQ(one.At(1, 0), 0xFFFFFFFFu);
    TexelImage two = NextMipLevel(one, 2, 0);
    ASSERT_EQ(two.width, 1);
    ASSERT_EQ(two.height, 1);
    // Black and white average to 127.5, cut to 127 (0x7F).
    EXPECT_EQ(two.At(0, 0), 0xFF7F7F7Fu);

    // 1 x 4 halves only in height.
    TexelImage tall = NextMipLevel(Filled(1, 4, 0xFF204060u), 1, 0);
    EXPECT_EQ(tall.width, 1);
    EXPECT_EQ(tall.height, 2);
    EXPECT_EQ(tall.At(0, 1), 0xFF204060u);
}

// Only the texel with alpha 255 counts, so the sum is divided by 1. Averaging all four would give
// an alpha of 63 and a far lighter grey.
TEST(ResourcesMipLevels, IgnoringTransparentTexels) {
    TexelImage image(2, 2);
    image.At(0, 0) = 0xFF808080u;
    image.At(1, 0) = 0x00FFFFFFu;
    image.At(0, 1) = 0x00FFFFFFu;
    image.At(1, 1) = 0x00FFFFFFu;
    EXPECT_EQ(NextMipLevel(image, 1, MipMapIgnoreAlpha0).At(0, 0), 0xFF808080u);
    // Nothing counted: transparent black, even under the grey pull.
    TexelImage clear = Filled(2, 2, 0x00FFFFFFu);
    EXPECT_EQ(NextMipLevel(clear, 5, MipMapIgnoreAlpha0 | GrayMipMaps).At(0, 0), 0u);
}

// Alpha 1 and 95 (0x5F) rise to 96 and 96 (0x60) stays, but 0 stays 0, so fully transparent blocks
// remain invisible.
TEST(ResourcesMipLevels, AlphaFloorOfNinetySix) {
    TexelImage image = Filled(2, 2, 0x01FFFFFFu);
    EXPECT_EQ(NextMipLevel(image, 1, MipMapAlpha60).At(0, 0) >> 24, 96u);
    EXPECT_EQ(NextMipLevel(Filled(2, 2, 0x5FFFFFFFu), 1, MipMapAlpha60).At(0, 0) >> 24, 96u);
    EXPECT_EQ(NextMipLevel(Filled(2, 2, 0x60FFFFFFu), 1, MipMapAlpha60).At(0, 0) >> 24, 96u);
    EXPECT_EQ(NextMipLevel(Filled(2, 2, 0x00FFFFFFu), 1, MipMapAlpha60).At(0, 0) >> 24, 0u);
}

TEST(ResourcesMipLevels, GreyPullStartsAtLevelFourAndCompounds) {
    TexelImage white = Filled(2, 2, 0xFFFFFFFFu);
    EXPECT_EQ(NextMipLevel(white, 3, GrayMipMaps).At(0, 0), 0xFFFFFFFFu);
    TexelImage four = NextMipLevel(white, 4, GrayMipMaps);
    EXPECT_EQ(four.At(0, 0), 0xFFBFBFBFu);  // (255 - 128) * 0.5 + 128 = 191.5
    // Level 5 starts from the 191 that level 4 left, not from white: (191 - 128) * 0.5 + 128.
    TexelImage grown = Filled(2, 2, four.At(0, 0));
    EXPECT_EQ(NextMipLevel(grown, 5, GrayMipMaps).At(0, 0), 0xFF9F9F9Fu);  // 159.5
    // Dark colours rise towards grey; alpha is untouched.
    EXPECT_EQ(NextMipLevel(Filled(2, 2, 0x80000000u), 4, GrayMipMaps).At(0, 0), 0x80404040u);
}

}  // namespace
}  // namespace I3D
