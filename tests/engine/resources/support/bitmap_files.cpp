/*
 * Builds bitmap files in memory, byte by byte, so tests need no stored pictures. Header lays out
 * the 54 header bytes and leaves zeroed room for the palette, then Bmp24 and Bmp8 append padded
 * rows from the bottom one up. SolidBmp24 goes through Bmp24 with a constant pixel function.
 */
#include "engine/resources/support/bitmap_files.h"

namespace KorvexTest {

namespace {

// Overwrites in place and never grows the string, so offset + 1 must lie inside it.
void PutU16(std::string& file, size_t offset, uint32_t value) {
    file[offset] = char(value & 0xFF);
    file[offset + 1] = char((value >> 8) & 0xFF);
}

std::string Header(int width, int height, int bits, size_t paletteEntries, size_t rowBytes) {
    // Pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per palette
    // entry: 54 for Bmp24, 66 for a palette of 3.
    size_t pixelOffset = 54 + 4 * paletteEntries;
    std::string file(pixelOffset, '\0');
    file[0] = 'B';
    file[1] = 'M';
    PutU32(file, 2, uint32_t(pixelOffset + rowBytes * size_t(height)));
    PutU32(file, 10, uint32_t(pixelOffset));
    PutU32(file, 14, 40);
    PutU32(file, 18, uint32_t(width));
    PutU32(file, 22, uint32_t(height));
    PutU16(file, 26, 1);
    PutU16(file, 28, uint32_t(bits));
    PutU32(file, 46, uint32_t(paletteEntries));
    return file;
}

}  // namespace

void PutU32(std::string& file, size_t offset, uint32_t value) {
    PutU16(file, offset, value & 0xFFFF);
    PutU16(file, offset + 2, value >> 16);
}

std::string Bmp24(int width, int height, const PixelFn& pixel) {
    // Rounds up to a multiple of 4: width 1 gives 4 bytes, width 3 gives 12.
    size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    std::string file = Header(width, height, 24, 0, rowBytes);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        std::string row(rowBytes, '\0');
        for (int x = 0; x < width; ++x) {
            // Row 0 of the file is the bottom row of the picture, hence the flip.
            uint32_t rgb = pixel(x, height - 1 - fileRow);
            row[3 * x] = char(rgb & 0xFF);
            row[3 * x + 1] = char((rgb >> 8) & 0xFF);
            row[3 * x + 2] = char((rgb >> 16) & 0xFF);
        }
        // Padding bytes that a reader must skip, not zero.
        for (size_t p = size_t(width) * 3; p < rowBytes; ++p) row[p] = char(0xEE);
        file += row;
    }
    return file;
}

std::string Bmp8(int width, int height, const std::vector<uint32_t>& palette,
                 const PixelFn& index) {
    size_t rowBytes = (size_t(width) + 3) & ~size_t(3);
    std::string file = Header(width, height, 8, palette.size(), rowBytes);
    for (size_t i = 0; i < palette.size(); ++i) PutU32(file, 54 + 4 * i, palette[i]);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        std::string row(rowBytes, char(0xEE));
        for (int x = 0; x < width; ++x) row[x] = char(index(x, height - 1 - fileRow));
        file += row;
    }
    return file;
}

std::string SolidBmp24(int width, int height, uint32_t rgb) {
    return Bmp24(width, height, [rgb](int, int) { return rgb; });
}

}  // namespace KorvexTest
