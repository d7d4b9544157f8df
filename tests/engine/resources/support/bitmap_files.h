#pragma once
// Bitmap files written by the tests themselves: 24-bit and 8-bit files with
// bottom-up, padded rows, and helpers to damage them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KorvexTest {

// 0x00RRGGBB of pixel (x, y), row 0 at the top of the picture.
using PixelFn = std::function<uint32_t(int x, int y)>;

std::string Bmp24(int width, int height, const PixelFn& pixel);
// 8-bit: the pixel function gives palette indices.
std::string Bmp8(int width, int height, const std::vector<uint32_t>& palette, const PixelFn& index);
// A bitmap of one colour.
std::string SolidBmp24(int width, int height, uint32_t rgb);

// Overwrites four bytes at offset (little-endian).
void PutU32(std::string& file, size_t offset, uint32_t value);

}  // namespace KorvexTest
