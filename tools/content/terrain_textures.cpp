// Ground, detail and water textures. All of them repeat across the 256-texel
// patches of the landscape, so every one is built from periodic noise over
// exactly one tile.

#include <cmath>

#include "tools/content/draw.h"
#include "tools/content/noise.h"
#include "tools/content/textures.h"

namespace content {
namespace {

constexpr int kGroundSide = 128;

struct GroundStyle {
    const char* name;
    uint32_t seed;
    Color dark, light;
    int cells;    // lattice period of the broad variation
    float grain;  // strength of texel-sized speckle
};

Image Ground(const GroundStyle& style) {
    // The second seed gives the speckle its own pattern, so it does not follow the broad patches.
    const TileNoise broad(style.seed), fine(style.seed + 17);
    Image image(kGroundSide, kGroundSide);
    for (int y = 0; y < kGroundSide; ++y) {
        for (int x = 0; x < kGroundSide; ++x) {
            const float u = float(x) / kGroundSide, v = float(y) / kGroundSide;
            // With 4 cells the largest patches are 32 texels wide and the fourth octave 4 texels;
            // with 8 cells both are half that.
            const float shade = broad.Fbm(u, v, style.cells, 4, 0.55f);
            const float speck = fine.Fbm(u, v, 32, 2) - 0.5f;
            // One hash per texel with no blending. It is keyed by the position inside the tile, so
            // it repeats with it and shifts t by at most half the grain.
            const float grain = (Hash01(uint32_t(x), uint32_t(y), style.seed) - 0.5f) * style.grain;
            // The stretch maps a shade of 0.25 to 0 and 0.875 to 1, which uses more of the colour
            // range; the clamp catches what speckle and grain push past the ends.
            const float t = Clamp01((shade - 0.25f) * 1.6f + speck * 0.6f + grain);
            image.At(x, y) = Mix(style.dark, style.light, t);
        }
    }
    return image;
}

// Sand ripples: a periodic wave bent by noise, whole cycles per tile.
void AddRipples(Image& image, uint32_t seed, float strength) {
    const TileNoise bend(seed);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float u = float(x) / image.width, v = float(y) / image.height;
            // 12 and 2 must stay whole numbers: the wave then ends a tile where it began, while a
            // fraction would leave a visible seam. The bend repeats by itself.
            const float phase = (v * 12 + u * 2 + bend.Fbm(u, v, 4, 2) * 1.5f) * 6.2831853f;
            const float k = 1 + std::sin(phase) * strength;
            image.At(x, y) = Scale(image.At(x, y), k);
        }
    }
}

// Dark cracks along the ridges of a periodic noise.
void AddCracks(Image& image, uint32_t seed) {
    const TileNoise ridge(seed);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float u = float(x) / image.width, v = float(y) / image.height;
            // The noise passes through 0.5 along winding lines, and the absolute difference is
            // zero exactly there.
            const float n = std::fabs(ridge.Fbm(u, v, 6, 3) - 0.5f);
            // Only values within 0.03 of such a line darken, down to 55 percent of the brightness
            // on the line itself.
            const float crack = 1 - SmoothStep(0.0f, 0.03f, n);
            image.At(x, y) = Scale(image.At(x, y), 1 - 0.45f * crack);
        }
    }
}

// Grass blades: short strokes scattered with wrap-around.
void AddBlades(Image& image, uint32_t seed) {
    Scatter scatter(seed);
    // At three texels each, the blades touch at most about a sixth of the tile; where they cross,
    // their factors multiply.
    for (int i = 0; i < 900; ++i) {
        const int x = scatter.Below(image.width), y = scatter.Below(image.height);
        const float light = scatter.Range(0.8f, 1.25f);
        for (int k = 0; k < 3; ++k) {
            // Near the top y - k goes down to -2, so the stroke continues at the bottom of the
            // tile.
            Color& c = image.Wrapped(x, y - k);
            c = Scale(c, light);
        }
    }
}

Image Detail() {
    const TileNoise noise(5150);
    Image image(kGroundSide, kGroundSide);
    for (int y = 0; y < kGroundSide; ++y) {
        for (int x = 0; x < kGroundSide; ++x) {
            const float u = float(x) / kGroundSide, v = float(y) / kGroundSide;
            const float n = noise.Fbm(u, v, 8, 4) - 0.5f;
            const float grain = Hash01(uint32_t(x), uint32_t(y), 77) - 0.5f;
            // Centred on mid-grey, with noise adding at most 35 and grain 9 either way, so values
            // stay between 84 and 172.
            const float g = 128 + n * 70 + grain * 18;
            image.At(x, y) = {g, g, g};
        }
    }
    return image;
}

// Water: deep blue with interfering wave crests, whole cycles per tile.
Image Water() {
    constexpr int side = 256;
    const TileNoise noise(9001);
    Image image(side, side);
    const Color deep{18, 52, 92}, crest{70, 130, 170};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float u = float(x) / side, v = float(y) / side;
            // One warp field bends all three waves, but by different amounts, so the crests shift
            // against each other instead of moving as one.
            const float warp = noise.Fbm(u, v, 4, 3) * 2.0f;
            // The factors of u and v are whole numbers in all three waves, which lets them meet at
            // the tile edges.
            const float w1 = std::sin((u * 6 + v * 4 + warp) * 6.2831853f);
            const float w2 = std::sin((u * -5 + v * 7 + warp * 0.7f) * 6.2831853f);
            const float w3 = std::sin((u * 11 - v * 3 + warp * 1.3f) * 6.2831853f);
            const float n = noise.Fbm(u, v, 16, 3);
            // The waves alone span -0.09 to 0.79 and the noise adds up to 0.25 either way, so both
            // ends need the clamp.
            const float t = Clamp01(0.35f + 0.18f * (w1 + w2) + 0.08f * w3 + (n - 0.5f) * 0.5f);
            // Squaring keeps the water mostly deep: t = 0.5 takes only a quarter of the crest
            // colour.
            image.At(x, y) = Mix(deep, crest, t * t);
        }
    }
    return image;
}

}  // namespace

void WriteTerrainTextures(PackWriter& pack) {
    const GroundStyle styles[] = {
        {"WaterGround.bmp", 301, {42, 48, 34}, {88, 90, 62}, 4, 0.25f},
        {"Desert.bmp", 302, {170, 132, 84}, {214, 182, 128}, 4, 0.18f},
        {"Beach.bmp", 303, {188, 170, 128}, {232, 218, 176}, 8, 0.3f},
        {"Rock.bmp", 304, {84, 80, 74}, {150, 144, 134}, 8, 0.35f},
        {"Grass.bmp", 305, {52, 82, 32}, {104, 136, 56}, 4, 0.3f},
    };
    for (const GroundStyle& style : styles) {
        Image image = Ground(style);
        // The seed also selects the overlay, so a seed changed in the table must be changed here
        // too, or that ground loses its ripples, cracks or blades.
        if (style.seed == 302) AddRipples(image, 402, 0.07f);
        if (style.seed == 303) AddRipples(image, 403, 0.04f);
        if (style.seed == 304) AddCracks(image, 404);
        if (style.seed == 305) AddBlades(image, 405);
        // The flag does not alter the file; it is only stored with the sheet entry.
        pack.WriteTexture(style.name, image, true);
    }
    pack.WriteTexture("TerrainDetail.bmp", Detail(), true);
    pack.WriteTexture("Water.bmp", Water(), true);
}

}  // namespace content
