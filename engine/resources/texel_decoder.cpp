/*
 * Two passes turn bitmap pixels into texels on the CPU. DecodeTexels sizes the output after the
 * colour bitmap and packs each pixel as alpha, red, green, blue from the top byte down;
 * BleedIntoTransparent then rewrites that result in place. The second pass recognises transparent
 * texels by an alpha byte of 0, so it has to follow the first.
 */
#include "engine/resources/texel_decoder.h"

#include "engine/resources/texture_flags.h"

namespace I3D {

namespace {

uint32_t Rgb(int r, int g, int b) {
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

int AlphaFromBitmap(const Bitmap& alpha, int32_t x, int32_t y) {
    const uint8_t* p = alpha.Pixel(x, y);
    if (alpha.Depth() == 8) return p[0];
    return (int(p[0]) + int(p[1]) + int(p[2])) / 3;
}

bool ColourAt(const Bitmap& colour, int32_t x, int32_t y, uint32_t& rgb) {
    const uint8_t* p = colour.Pixel(x, y);
    if (colour.Depth() == 8) return colour.PaletteColor(p[0], rgb);
    // The bitmap's bytes run blue, green, red, so p[2] supplies the red argument.
    rgb = Rgb(p[2], p[1], p[0]);
    return true;
}

int KeyedAlpha(uint32_t rgb, uint32_t flags, int alpha) {
    if ((flags & AlphaColorKeyZero) && (rgb & 0x00FFFFFF) == 0) alpha = 0;
    if ((flags & AlphaColorKeyMagenta) && (rgb & 0x00FFFFFF) == 0x00FF00FF) alpha = 0;
    return alpha;
}

}  // namespace

bool DecodeTexels(const Bitmap& colour, const Bitmap* alpha, uint32_t flags, TexelImage& out) {
    out = TexelImage(colour.Width(), colour.Height());
    int startAlpha = DefaultAlphaValue(flags);
    for (int32_t y = 0; y < out.height; ++y) {
        for (int32_t x = 0; x < out.width; ++x) {
            uint32_t rgb = 0;
            // On failure out already has its new size, with the texels not yet reached still 0.
            if (!ColourAt(colour, x, y, rgb)) return false;
            int a = alpha ? AlphaFromBitmap(*alpha, x, y) : KeyedAlpha(rgb, flags, startAlpha);
            out.At(x, y) = (uint32_t(a) << 24) | rgb;
        }
    }
    return true;
}

void BleedIntoTransparent(TexelImage& image) {
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            uint32_t texel = image.At(x, y);
            // A texel cleared by the zero key is black and skipped here; one cleared by the
            // magenta key is 0x00FF00FF and goes on.
            if ((texel >> 24) != 0 || (texel & 0x00FFFFFF) == 0) continue;
            int count = 0, r = 0, g = 0, b = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || !image.Contains(x + dx, y + dy)) continue;
                    uint32_t n = image.At(x + dx, y + dy);
                    if ((n >> 24) == 0) continue;
                    ++count;
                    r += int((n >> 16) & 0xFF);
                    g += int((n >> 8) & 0xFF);
                    b += int(n & 0xFF);
                }
            }
            // Rgb leaves the top byte 0, so the texel stays transparent. Two opaque neighbours
            // with red 255 and 100 give 355 / 2 = 177.
            if (count > 0) image.At(x, y) = Rgb(r / count, g / count, b / count);
        }
    }
}

}  // namespace I3D
