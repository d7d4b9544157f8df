/*
 * Builds small BMP files in memory, gives them to Bitmap::Parse and checks the status and what the
 * bitmap then reports. Sound files are read back through their pixels and palette. A depth or
 * compression without row access still parses as Ok, so HasPixelRows has to be asked before Pixel
 * is used. Damaged files run through one parameterised test, in which each case spoils a valid 8 x
 * 8 file in one way and must get Malformed.
 */
#include "engine/resources/bitmap.h"

#include <gtest/gtest.h>

#include "engine/resources/support/bitmap_files.h"

namespace I3D {
namespace {

using KorvexTest::Bmp24;
using KorvexTest::Bmp8;
using KorvexTest::PutU32;
using KorvexTest::SolidBmp24;

TEST(ResourcesBitmap, ReadsRowsBottomUpAndSkipsPadding) {
    // Width 3: each row has 9 pixel bytes and 3 bytes of padding.
    std::string file = Bmp24(3, 2, [](int x, int y) { return uint32_t(0x102030 + x + 16 * y); });
    Bitmap bitmap;
    ASSERT_EQ(Bitmap::Parse(file, bitmap), BitmapStatus::Ok);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.Depth(), 24u);
    ASSERT_TRUE(bitmap.HasPixelRows());
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const uint8_t* p = bitmap.Pixel(x, y);
            // The bytes of a pixel lie blue, green, red. Each pixel has its own colour, (2, 1)
            // being 0x102042, so swapped rows or a slip over the padding would show.
            uint32_t rgb = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            EXPECT_EQ(rgb, uint32_t(0x102030 + x + 16 * y)) << x << "," << y;
        }
    }
}

TEST(ResourcesBitmap, EightBitFilesCarryTheirPalette) {
    std::string file = Bmp8(2, 1, {0x00112233, 0x00445566}, [](int x, int) { return x; });
    Bitmap bitmap;
    ASSERT_EQ(Bitmap::Parse(file, bitmap), BitmapStatus::Ok);
    uint32_t rgb = 0;
    ASSERT_TRUE(bitmap.PaletteColor(1, rgb));
    EXPECT_EQ(rgb, 0x445566u);
    // For 8-bit files Pixel gives the palette index, not a colour.
    EXPECT_EQ(bitmap.Pixel(1, 0)[0], 1);
    EXPECT_FALSE(bitmap.PaletteColor(2, rgb));
}

TEST(ResourcesBitmap, OtherDepthsParseWithoutRows) {
    std::string file = SolidBmp24(4, 4, 0);
    // Offset 28 holds the 16-bit depth, with the compression field right behind it; this four-byte
    // write also zeroes the compression's low half.
    PutU32(file, 28, 32);
    Bitmap bitmap;
    ASSERT_EQ(Bitmap::Parse(file, bitmap), BitmapStatus::Ok);
    EXPECT_EQ(bitmap.Depth(), 32u);
    EXPECT_FALSE(bitmap.HasPixelRows());
    // Compressed 8-bit: the compression field shows in the depth's high half.
    file = Bmp8(4, 4, {0}, [](int, int) { return 0; });
    PutU32(file, 30, 1);
    ASSERT_EQ(Bitmap::Parse(file, bitmap), BitmapStatus::Ok);
    // Depth 8 in the low half and compression 1 in the high half.
    EXPECT_EQ(bitmap.Depth(), 0x10008u);
    EXPECT_FALSE(bitmap.HasPixelRows());
}

struct Damage {
    const char* what;
    // A plain function pointer, so the lambdas in the list below cannot capture anything.
    void (*apply)(std::string&);
};

class ResourcesBitmapDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(ResourcesBitmapDamage, IsRefusedAsMalformed) {
    // A row is 8 * 3 = 24 bytes and needs no padding, so cutting a single byte off the end already
    // loses pixel data.
    std::string file = SolidBmp24(8, 8, 0x123456);
    GetParam().apply(file);
    Bitmap bitmap;
    EXPECT_EQ(Bitmap::Parse(file, bitmap), BitmapStatus::Malformed) << GetParam().what;
}

// The offsets patched are 10 for the start of the pixels, 14 for the info header's size, 18 for
// the width and 22 for the height. The huge width times 3 bytes does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourcesBitmapDamage,
    ::testing::Values(Damage{"empty", [](std::string& f) { f.clear(); }},
                      Damage{"header cut", [](std::string& f) { f.resize(40); }},
                      Damage{"last row cut", [](std::string& f) { f.resize(f.size() - 1); }},
                      Damage{"wrong magic", [](std::string& f) { f[0] = 'P'; }},
                      Damage{"zero width", [](std::string& f) { PutU32(f, 18, 0); }},
                      Damage{"zero height", [](std::string& f) { PutU32(f, 22, 0); }},
                      Damage{"negative width", [](std::string& f) { PutU32(f, 18, uint32_t(-8)); }},
                      Damage{"top-down rows", [](std::string& f) { PutU32(f, 22, uint32_t(-8)); }},
                      Damage{"huge width", [](std::string& f) { PutU32(f, 18, 0x7FFFFFFF); }},
                      Damage{"huge height", [](std::string& f) { PutU32(f, 22, 8193); }},
                      Damage{"pixels past the end",
                             [](std::string& f) { PutU32(f, 10, 0xFFFFFF00u); }},
                      Damage{"pixels inside the header", [](std::string& f) { PutU32(f, 10, 20); }},
                      Damage{"short info header", [](std::string& f) { PutU32(f, 14, 12); }}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "top-down rows" becomes
        // "top_down_rows".
        std::string name = info.param.what;
        for (char& c : name) {
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

TEST(ResourcesBitmap, ReadingAFileStopsAtTheLastRow) {
    // Extra bytes after the pixels are no damage, unlike missing ones.
    std::string file = SolidBmp24(2, 2, 0xABCDEF) + std::string(1000, 'x');
    Bitmap bitmap;
    ASSERT_EQ(Bitmap::Parse(file, bitmap), BitmapStatus::Ok);
    EXPECT_EQ(bitmap.Pixel(1, 1)[0], 0xEF);
}

}  // namespace
}  // namespace I3D
