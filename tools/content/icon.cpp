/*
 * Builds a three-size icon file in memory from one drawn emblem. Emblem paints colour and alpha
 * separately at 64 pixels, both are reduced to each size, and IconImage packs a pair into a bitmap
 * with its mask. WriteIcon encodes the images before the directory, because each directory entry
 * needs the byte size of its image and the offset that follows from the sizes before it.
 */
#include "tools/content/icon.h"

#include <algorithm>
#include <cmath>

#include "tools/content/draw.h"

namespace content {
namespace {

// Writes the low bytes of v, lowest first, as the icon format expects.
void Put(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// The emblem at 64 px: a shield with a stylised turret and barrel.
void Emblem(Image& colour, GreyImage& alpha) {
    colour = Image(64, 64);
    alpha = GreyImage(64, 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float px = x + 0.5f - 32, py = y + 0.5f;
            // Shield: a rounded top and a point at the bottom.
            const float halfWidth = py < 36 ? 28 : 28 * (1 - (py - 36) / 26);
            // Smallest distance to the sides, top and bottom, negative outside. The side limit
            // narrows below y = 36: at py = 49 halfWidth is 14, at 62 it is 0.
            const float inside = std::min({halfWidth - std::fabs(px), py - 4, 62 - py});
            if (inside <= -0.5f) continue;
            const float a = Clamp01(inside + 0.5f);
            colour.At(x, y) = inside < 3.5f ? Color{230, 200, 90}
                                            : Mix(Color{40, 70, 40}, Color{20, 40, 24}, py / 64);
            alpha.At(x, y) = 255 * a;
        }
    // The turret parts change colour only, so they show just where the shield has already set
    // alpha.
    FillRect(colour, 16, 30, 48, 40, Color{200, 190, 150});
    FillDisc(colour, 32, 28, 8, Color{200, 190, 150});
    Line(colour, 36, 26, 54, 16, 4, Color{200, 190, 150});
    FillRect(colour, 14, 40, 50, 44, Color{60, 50, 40});
}

// The picture must be square and alpha the same size, as side comes from the colour width alone.
std::string IconImage(const Image& colour, const GreyImage& alpha) {
    const int side = colour.width;
    std::string out;
    Put(out, 40, 4);
    Put(out, uint32_t(side), 4);
    Put(out, uint32_t(side * 2), 4);  // colour plus mask
    Put(out, 1, 2);
    Put(out, 32, 2);
    Put(out, 0, 4);
    // Mask rows hold one bit per pixel, padded to 4 bytes: 4 bytes for 16 and 32 pixels, 8 for 48.
    const uint32_t maskRow = ((uint32_t(side) + 31) / 32) * 4;
    Put(out, uint32_t(side * side * 4) + maskRow * uint32_t(side), 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    for (int y = side - 1; y >= 0; --y)
        for (int x = 0; x < side; ++x) {
            const Color& c = colour.At(x, y);
            out.push_back(char(ToByte(c.b)));
            out.push_back(char(ToByte(c.g)));
            out.push_back(char(ToByte(c.r)));
            out.push_back(char(ToByte(alpha.At(x, y))));
        }
    for (int y = side - 1; y >= 0; --y) {
        std::string row(maskRow, '\0');
        for (int x = 0; x < side; ++x)
            if (alpha.At(x, y) < 128)
                row[size_t(x / 8)] = char(row[size_t(x / 8)] | (0x80 >> (x % 8)));
        out += row;
    }
    return out;
}

GreyImage ReduceGrey(const GreyImage& g, int side) {
    Image as = Reduce(FromGrey(g), side, side);
    GreyImage out(side, side);
    for (size_t i = 0; i < out.values.size(); ++i) out.values[i] = as.pixels[i].r;
    return out;
}

}  // namespace

void WriteIcon(PackWriter& pack) {
    Image colour;
    GreyImage alpha;
    Emblem(colour, alpha);
    const int sides[] = {16, 32, 48};
    std::string images[3];
    for (int i = 0; i < 3; ++i)
        images[i] = IconImage(Reduce(colour, sides[i], sides[i]), ReduceGrey(alpha, sides[i]));
    std::string out;
    Put(out, 0, 2);
    Put(out, 1, 2);  // icon
    Put(out, 3, 2);
    // The images start after the 6-byte header and three 16-byte entries, at 54. The 16-pixel
    // image takes 40 + 1024 + 64 = 1128 bytes, so the next starts at 1182.
    uint32_t offset = 6 + 16 * 3;
    for (int i = 0; i < 3; ++i) {
        out.push_back(char(sides[i]));
        out.push_back(char(sides[i]));
        out.push_back(0);
        out.push_back(0);
        Put(out, 1, 2);
        Put(out, 32, 2);
        Put(out, uint32_t(images[i].size()), 4);
        Put(out, offset, 4);
        offset += uint32_t(images[i].size());
    }
    for (const std::string& image : images) out += image;
    pack.WriteFile("Korvex.ico", out);
}

}  // namespace content
