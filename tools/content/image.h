#pragma once
// In-memory pictures of the generator. Rows run top-down (row 0 is the top
// of the texture, v = 0); channels are floats in 0..255 so that drawing can
// blend freely and the writer rounds once.

#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct Color {
    float r = 0, g = 0, b = 0;
};

Color Mix(Color a, Color b, float t);  // t = weight of b
Color Scale(Color c, float k);
Color Add(Color a, Color b);

struct Image {
    int width = 0, height = 0;
    std::vector<Color> pixels;

    Image() = default;
    Image(int w, int h, Color fill = {});
    Color& At(int x, int y) { return pixels[size_t(y) * width + x]; }
    const Color& At(int x, int y) const { return pixels[size_t(y) * width + x]; }
    // Wraps coordinates, for pictures that tile.
    Color& Wrapped(int x, int y);
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Blends colour over the texel with weight t (0..1); outside is ignored.
    void Blend(int x, int y, Color c, float t);
    void AddLight(int x, int y, Color c, float t);
};

struct GreyImage {
    int width = 0, height = 0;
    std::vector<float> values;

    GreyImage() = default;
    GreyImage(int w, int h, float fill = 0);
    float& At(int x, int y) { return values[size_t(y) * width + x]; }
    float At(int x, int y) const { return values[size_t(y) * width + x]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    void Max(int x, int y, float v);
};

uint8_t ToByte(float v);

// 24-bit BI_RGB, bottom-up rows, rows padded to four bytes.
std::string EncodeBmp24(const Image& image);
// 8-bit with a grey palette; the game reads the stored byte as the alpha.
std::string EncodeBmp8(const GreyImage& image);

// Box-filtered reduction to w x h (used by the contact sheet and the icon).
Image Reduce(const Image& image, int w, int h);
Image FromGrey(const GreyImage& grey);

}  // namespace content
