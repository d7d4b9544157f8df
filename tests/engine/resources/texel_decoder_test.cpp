/*
 * Checks how a colour bitmap, an optional alpha bitmap and flags become 32-bit texels with alpha
 * in the top byte. Test files are built in memory, parsed by Parsed and decoded by Decode, and the
 * results are read with At. The last two tests skip the decoder and call BleedIntoTransparent on
 * images filled by hand.
 */
#include "engine/resources/texel_decoder.h"

#include <gtest/gtest.h>

#include "engine/resources/support/bitmap_files.h"
#include "engine/resources/texture_flags.h"

namespace I3D {
namespace {

using KorvexTest::Bmp24;
using KorvexTest::Bmp8;
using KorvexTest::SolidBmp24;

Bitmap Parsed(const std::string& file) {
    Bitmap bitmap;
    EXPECT_EQ(Bitmap::Parse(file, bitmap), BitmapStatus::Ok);
    return bitmap;
}

TexelImage Decode(const std::string& colour, uint32_t flags, const std::string* alpha = nullptr) {
    Bitmap c = Parsed(colour);
    Bitmap a;
    if (alpha) a = Parsed(*alpha);
    TexelImage image;
    // The decoder gets null, not an empty bitmap, when no alpha file was given.
    EXPECT_TRUE(DecodeTexels(c, alpha ? &a : nullptr, flags, image));
    return image;
}

TEST(ResourcesTexelDecoder, TwentyFourBitTexelsKeepRowsAndColours) {
    std::string file = Bmp24(3, 2, [](int x, int y) { return uint32_t((x << 16) | (y << 8) | 7); });
    TexelImage image = Decode(file, 0);
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.At(0, 0), 0xFF000007u);
    EXPECT_EQ(image.At(2, 1), 0xFF020107u);
}

TEST(ResourcesTexelDecoder, EightBitColourGoesThroughThePalette) {
    std::string file =
        Bmp8(3, 1, {0x00FF0000, 0x0000FF00, 0x000000FF}, [](int x, int) { return 2 - x; });
    TexelImage image = Decode(file, 0);
    // x = 0 stores index 2, the blue entry. The mirrored indices would expose a decoder that took
    // the column for the index.
    EXPECT_EQ(image.At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(image.At(2, 0), 0xFFFF0000u);
}

TEST(ResourcesTexelDecoder, AnIndexOutsideThePaletteIsRefused) {
    // Index 1 at x = 1 has no entry in a palette of one. Parsing still succeeds; the decoder
    // refuses the picture.
    std::string file = Bmp8(2, 1, {0x00FF0000}, [](int x, int) { return x; });
    Bitmap bitmap = Parsed(file);
    TexelImage image;
    EXPECT_FALSE(DecodeTexels(bitmap, nullptr, 0, image));
}

TEST(ResourcesTexelDecoder, DefaultAlphaTable) {
    // The flag values step by 0x80, and both 0x000 and 0x380 give 255.
    const std::pair<uint32_t, uint32_t> table[] = {{0x000, 255}, {0x080, 0},  {0x100, 32},
                                                   {0x180, 64},  {0x200, 96}, {0x280, 128},
                                                   {0x300, 192}, {0x380, 255}};
    std::string file = SolidBmp24(1, 1, 0x808080);
    for (auto [flags, alpha] : table) {
        EXPECT_EQ(Decode(file, flags).At(0, 0) >> 24, alpha) << std::hex << flags;
    }
}

TEST(ResourcesTexelDecoder, ColourKeysClearAlpha) {
    std::string file = Bmp24(3, 1, [](int x, int) {
        const uint32_t colours[] = {0x000000, 0xFF00FF, 0x010000};
        return colours[x];
    });
    TexelImage zero = Decode(file, AlphaColorKeyZero | 0x200);
    EXPECT_EQ(zero.At(0, 0) >> 24, 0u);
    EXPECT_EQ(zero.At(1, 0) >> 24, 96u);
    // 0x010000 differs from black by one step of red and keeps the default alpha 96: the key wants
    // an exact match.
    EXPECT_EQ(zero.At(2, 0) >> 24, 96u);
    TexelImage magenta = Decode(file, AlphaColorKeyMagenta);
    EXPECT_EQ(magenta.At(0, 0) >> 24, 255u);
    // Keying clears alpha alone; the magenta stays in the colour bytes.
    EXPECT_EQ(magenta.At(1, 0), 0x00FF00FFu);
}

TEST(ResourcesTexelDecoder, AlphaBitmapsReplaceKeysAndDefault) {
    std::string colour = SolidBmp24(2, 2, 0x000000);
    // 24-bit alpha: the mean of the three bytes, truncated ((10 + 20 + 31) / 3 = 20).
    std::string alpha24 = Bmp24(2, 2, [](int x, int) { return x ? 0x0A141Fu : 0xFFFFFFu; });
    // Both the key on black and the default of 0x080 would give alpha 0, so 255 and 20 can come
    // from the alpha bitmap alone.
    TexelImage a = Decode(colour, AlphaColorKeyZero | 0x080, &alpha24);
    EXPECT_EQ(a.At(0, 1) >> 24, 255u);
    EXPECT_EQ(a.At(1, 0) >> 24, 20u);
    // 8-bit alpha: the stored byte, whatever the palette says.
    std::string alpha8 = Bmp8(2, 2, {0x00FFFFFF}, [](int x, int y) { return 40 * x + 100 * y; });
    TexelImage b = Decode(colour, AlphaColorKeyZero, &alpha8);
    EXPECT_EQ(b.At(0, 0) >> 24, 0u);
    EXPECT_EQ(b.At(1, 0) >> 24, 40u);
    // 40 + 100 = 140, far outside the one-entry palette, which is no error for an alpha bitmap.
    EXPECT_EQ(b.At(1, 1) >> 24, 140u);
}

TEST(ResourcesTexelDecoder, BleedTakesOpaqueNeighboursOnly) {
    TexelImage image(3, 1);
    image.At(0, 0) = 0xFF102030u;  // opaque source
    image.At(1, 0) = 0x00FF00FFu;  // transparent key colour: takes the neighbours' mean
    image.At(2, 0) = 0x80304050u;  // half transparent counts as a source too
    BleedIntoTransparent(image);
    // The mean ignores the sources' alpha: (0x10 + 0x30) / 2 = 0x20, and likewise 0x30 and 0x40.
    EXPECT_EQ(image.At(1, 0), 0x00203040u);

    TexelImage lonely(2, 1);
    lonely.At(0, 0) = 0x00FF00FFu;  // no opaque neighbour: keeps its colour
    lonely.At(1, 0) = 0x00000000u;  // transparent black stays black
    BleedIntoTransparent(lonely);
    EXPECT_EQ(lonely.At(0, 0), 0x00FF00FFu);
    EXPECT_EQ(lonely.At(1, 0), 0u);
}

TEST(ResourcesTexelDecoder, BleedDoesNotDependOnTheOrderOfVisiting) {
    // Two transparent texels side by side: the second must not use the
    // colour the first just received.
    TexelImage image(3, 1);
    image.At(0, 0) = 0xFF646464u;
    image.At(1, 0) = 0x00FF00FFu;
    image.At(2, 0) = 0x00FF00FFu;
    BleedIntoTransparent(image);
    EXPECT_EQ(image.At(1, 0), 0x00646464u);
    EXPECT_EQ(image.At(2, 0), 0x00FF00FFu);
}

}  // namespace
}  // namespace I3D
