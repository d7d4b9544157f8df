/*
 * Holds the pixel arithmetic of the generator pictures and writes them as uncompressed BMP data.
 * Channels stay floats on a 0 to 255 scale while shapes and light are applied, and ToByte rounds
 * and limits them only on encoding. Both encoders take their headers from BmpHeaders, then append
 * rows from the bottom up, each padded to a multiple of 4 bytes.
 */
#include "tools/content/image.h"

#include <algorithm>
#include <cmath>

namespace content {

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Color Scale(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}

Color Add(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

Image::Image(int w, int h, Color fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}

Color& Image::Wrapped(int x, int y) {
    // The % operator keeps the sign of a negative x, hence the added width: at width 64, x = -1
    // gives -1, then 63.
    x = ((x % width) + width) % width;
    y = ((y % height) + height) % height;
    return At(x, y);
}

void Image::Blend(int x, int y, Color c, float t) {
    // Pixels outside the picture are ignored, so callers may draw across the border.
    if (!Inside(x, y) || t <= 0) return;
    Color& p = At(x, y);
    p = Mix(p, c, std::min(t, 1.0f));
}

void Image::AddLight(int x, int y, Color c, float t) {
    if (!Inside(x, y) || t <= 0) return;
    Color& p = At(x, y);
    // The sum is not limited here and may pass 255; lights can pile up and are cut off only in
    // ToByte.
    p = Add(p, Scale(c, t));
}

GreyImage::GreyImage(int w, int h, float fill) : width(w), height(h), values(size_t(w) * h, fill) {}

void GreyImage::Max(int x, int y, float v) {
    if (Inside(x, y)) At(x, y) = std::max(At(x, y), v);
}

uint8_t ToByte(float v) {
    // Written as a negated test so that NaN also becomes 0, instead of reaching the integer
    // conversion.
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return uint8_t(std::lround(v));
}

namespace {

void Put16(std::string& out, uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// File header and BITMAPINFOHEADER; the pixels follow the palette.
std::string BmpHeaders(int width, int height, int bits, uint32_t paletteBytes, uint32_t rowBytes) {
    std::string out;
    // The pixel data begins at 54 without a palette and at 1078 with the 1024-byte one.
    const uint32_t offset = 14 + 40 + paletteBytes;
    const uint32_t imageBytes = rowBytes * uint32_t(height);
    out += "BM";
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, uint32_t(width));
    Put32(out, uint32_t(height));  // positive: bottom-up
    Put16(out, 1);
    Put16(out, uint32_t(bits));
    Put32(out, 0);  // BI_RGB
    Put32(out, imageBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, bits == 8 ? 256 : 0);
    Put32(out, 0);
    return out;
}

}  // namespace

std::string EncodeBmp24(const Image& image) {
    // Rounds up to a multiple of 4: a width of 5 needs 15 bytes and gets 16. The resize after each
    // row adds the padding.
    const uint32_t rowBytes = (uint32_t(image.width) * 3 + 3) & ~3u;
    std::string out = BmpHeaders(image.width, image.height, 24, 0, rowBytes);
    for (int y = image.height - 1; y >= 0; --y) {
        const size_t start = out.size();
        for (int x = 0; x < image.width; ++x) {
            const Color& c = image.At(x, y);
            out.push_back(char(ToByte(c.b)));
            out.push_back(char(ToByte(c.g)));
            out.push_back(char(ToByte(c.r)));
        }
        out.resize(start + rowBytes, '\0');
    }
    return out;
}

std::string EncodeBmp8(const GreyImage& image) {
    const uint32_t rowBytes = (uint32_t(image.width) + 3) & ~3u;
    std::string out = BmpHeaders(image.width, image.height, 8, 1024, rowBytes);
    // Entry i is the grey of brightness i, so a pixel's index is its value.
    for (uint32_t i = 0; i < 256; ++i) Put32(out, i | (i << 8) | (i << 16));
    for (int y = image.height - 1; y >= 0; --y) {
        const size_t start = out.size();
        for (int x = 0; x < image.width; ++x) out.push_back(char(ToByte(image.At(x, y))));
        out.resize(start + rowBytes, '\0');
    }
    return out;
}

Image Reduce(const Image& image, int w, int h) {
    Image out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Each target pixel averages its own block of source pixels. From 64 to 48 the blocks
            // are uneven: x = 1 covers column 1, x = 2 covers columns 2 and 3. The max keeps a
            // block at least one pixel wide when enlarging, which also avoids a division by zero
            // below.
            const int x0 = x * image.width / w, x1 = std::max(x0 + 1, (x + 1) * image.width / w);
            const int y0 = y * image.height / h, y1 = std::max(y0 + 1, (y + 1) * image.height / h);
            Color sum;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) sum = Add(sum, image.At(sx, sy));
            out.At(x, y) = Scale(sum, 1.0f / float((x1 - x0) * (y1 - y0)));
        }
    }
    return out;
}

Image FromGrey(const GreyImage& grey) {
    Image out(grey.width, grey.height);
    for (size_t i = 0; i < grey.values.size(); ++i)
        out.pixels[i] = {grey.values[i], grey.values[i], grey.values[i]};
    return out;
}

}  // namespace content
