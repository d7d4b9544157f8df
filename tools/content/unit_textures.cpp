// Unit atlases per faction, the neutral atlas and the projectile atlas.

#include <cmath>

#include "tools/content/draw.h"
#include "tools/content/noise.h"
#include "tools/content/textures.h"
#include "tools/content/unit_atlas.h"

namespace content {
namespace {

// Colours for one atlas in the order of the Swatch enum; inserting or moving an enum value means
// moving the colours in each palette too.
struct Palette {
    Color colors[16];
    uint32_t seed;
};

// One swatch: base colour with mottling, a panel line and rivets so that
// the boxes read as plates rather than flat colour.
void Swatch(Image& image, int index, int grid, Color base, uint32_t seed) {
    const int side = image.width / grid;
    // Swatches run left to right, then down, as in SwatchRect: index 5 in a grid of 4 starts at
    // texel (64, 64). Both must keep this rule or models show the wrong swatch.
    const int x0 = (index % grid) * side, y0 = (index / grid) * side;
    // Adding the index gives every swatch its own mottling. The palette seeds are 100 apart, so
    // the 16 values of one atlas never meet those of another.
    const TileNoise noise(seed + uint32_t(index));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Centred on zero, so the mottling both lightens and darkens: noise of 0.7 gives a
            // factor of 1.05.
            const float n = noise.Fbm(float(x) / side, float(y) / side, 4, 3) - 0.5f;
            float k = 1 + n * 0.25f;
            if (x == side / 2 || y == side / 2) k *= 0.8f;
            // With a side of 64 the cells are 16 wide and the rivet sits at 8, which makes 16
            // single bright texels. The side must be at least 4, or this divides by zero.
            const int rx = x % (side / 4), ry = y % (side / 4);
            if (index != kGlass && rx == side / 8 && ry == side / 8) k *= 1.25f;
            image.At(x0 + x, y0 + y) = Scale(base, k);
        }
}

// Treads and window mullions need their own pattern.
void Stripes(Image& image, int index, int grid, Color dark, Color light, bool horizontal) {
    const int side = image.width / grid;
    const int x0 = (index % grid) * side, y0 = (index / grid) * side;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int p = horizontal ? y : x;
            // Eight bands, light first, each 8 texels wide for a side of 64. The side must be at
            // least 8 to avoid a division by zero.
            image.At(x0 + x, y0 + y) = (p / (side / 8)) % 2 ? dark : light;
        }
}

Image Atlas(const Palette& palette) {
    Image image(256, 256);
    for (int i = 0; i < 16; ++i) Swatch(image, i, 4, palette.colors[i], palette.seed);
    // Must follow the loop, which also fills the track swatch. The tread colours are fixed, so
    // tracks look alike in every atlas.
    Stripes(image, kTrack, 4, {28, 28, 26}, {58, 56, 52}, true);
    return image;
}

Image Projectiles() {
    Image image(64, 64);
    // A grid of 2 makes 32 texel swatches: shell and missile bodies, rocket bodies, fins with
    // rocket and missile tips, and tracers with shell tips.
    Swatch(image, 0, 2, {150, 150, 140}, 9900);
    Swatch(image, 1, 2, {120, 128, 96}, 9900);
    Swatch(image, 2, 2, {200, 50, 40}, 9900);
    Swatch(image, 3, 2, {255, 230, 140}, 9900);
    return image;
}

}  // namespace

void WriteUnitTextures(PackWriter& pack) {
    // The first entry is the hull colour, the fifth the glass.
    const Palette pa{{{168, 148, 96},
                      {112, 98, 64},
                      {40, 40, 38},
                      {96, 98, 96},
                      {40, 60, 80},
                      {120, 104, 72},
                      {176, 160, 120},
                      {130, 100, 66},
                      {60, 120, 70},
                      {190, 172, 124},
                      {140, 130, 90},
                      {150, 146, 136},
                      {190, 60, 40},
                      {220, 220, 210},
                      {140, 132, 80},
                      {60, 62, 60}},
                     9600};
    const Palette is{{{88, 100, 96},
                      {58, 66, 64},
                      {40, 40, 38},
                      {110, 114, 118},
                      {40, 60, 90},
                      {80, 90, 96},
                      {150, 156, 156},
                      {110, 100, 86},
                      {70, 100, 170},
                      {130, 140, 140},
                      {96, 104, 84},
                      {150, 150, 146},
                      {200, 60, 50},
                      {225, 228, 230},
                      {100, 110, 86},
                      {50, 54, 58}},
                     9700};
    const Palette neutral{{{196, 190, 176},
                           {140, 130, 116},
                           {40, 40, 38},
                           {110, 110, 110},
                           {50, 70, 96},
                           {170, 82, 56},
                           {222, 212, 190},
                           {120, 90, 60},
                           {60, 110, 150},
                           {210, 200, 180},
                           {150, 140, 110},
                           {160, 156, 148},
                           {200, 70, 50},
                           {235, 235, 230},
                           {180, 170, 150},
                           {70, 70, 72}},
                          9800};
    // These names must match the texture names set in the unit models.
    pack.WriteTexture("units_pa.bmp", Atlas(pa));
    pack.WriteTexture("units_is.bmp", Atlas(is));
    pack.WriteTexture("units_neutral.bmp", Atlas(neutral));
    pack.WriteTexture("projectiles.bmp", Projectiles());
}

}  // namespace content
