// Tree atlases with their alpha images. Regions (texels of the 256 atlas):
// broadleaf crown 0-127 x 0-127, palm frond 128-255 x 0-63, dense palm crown
// 128-255 x 64-127, bark 0-31 x 128-255, palm trunk 32-63 x 128-255.
// Olive atlas (128): crown 0-95 x 0-127, trunk 96-127 x 0-127.

#include <cmath>

#include "tools/content/draw.h"
#include "tools/content/noise.h"
#include "tools/content/textures.h"
#include "tools/content/tree_atlas.h"

namespace content {
namespace {

// A leafy crown: overlapping noisy blobs of leaves in the given box.
void Crown(Image& image, GreyImage& alpha, int x0, int y0, int w, int h, Color dark, Color light,
           uint32_t seed, int blobs) {
    // The positions and the edge noise come from two generators with neighbouring seeds, so one
    // seed fixes the whole crown.
    Scatter scatter(seed);
    const TileNoise noise(seed + 1);
    const float cx = x0 + w * 0.5f, cy = y0 + h * 0.5f;
    for (int i = 0; i < blobs; ++i) {
        // Blob centres lie on a disc stretched to the box, at most 0.32 of its size from the
        // middle. Distance is drawn evenly, not area, so blobs crowd towards the centre.
        const float ang = scatter.Range(0, 6.2831853f), rad = scatter.Range(0, 0.32f);
        const float bx = cx + std::cos(ang) * rad * w, by = cy + std::sin(ang) * rad * h;
        const float br = scatter.Range(0.12f, 0.2f) * float(w);
        for (int y = int(by - br) - 1; y <= int(by + br) + 1; ++y)
            for (int x = int(bx - br) - 1; x <= int(bx + br) + 1; ++x) {
                // In a 128 wide box a blob can reach 41 + 25.6 texels from the middle, past the
                // edge at 64. Without this test it would paint into the neighbouring region.
                if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) continue;
                // Noise is sampled by atlas position, not by blob, so overlapping blobs share one
                // continuous grain.
                const float n = noise.Fbm(float(x) / 32.0f, float(y) / 32.0f, 4, 3);
                // Distance is 1 at the rim before noise roughens it: noise of 0.75 adds 0.2, so
                // the blob ends at 0.8 of its radius there.
                const float d = std::hypot(x + 0.5f - bx, y + 0.5f - by) / br + (n - 0.5f) * 0.8f;
                if (d > 1) continue;
                // Lit from above: the upper part of each blob is lighter.
                const float lit = Clamp01(0.5f - (y - by) / (2 * br) + (n - 0.5f));
                // Later blobs paint over earlier ones. Colour and alpha are set together, so every
                // painted texel is fully opaque.
                image.At(x, y) = Mix(dark, light, lit);
                alpha.At(x, y) = 255;
            }
    }
}

// One palm frond along x: a midrib with leaflets, tapering to the tip.
void Frond(Image& image, GreyImage& alpha, int x0, int y0, int w, int h, Color leaf) {
    const float mid = y0 + h * 0.5f;
    for (int i = 0; i < w; i += 3) {
        const float t = float(i) / float(w);
        // Leaflets are longest about a third of the way along: for h 64, roughly 10 texels at the
        // base and 24 at t 0.3. From t 0.7 on the sine is practically zero and they lie along the
        // midrib.
        const float len =
            (0.5f - 0.4f * t) * h * std::sin(3.1415926f * std::min(1.0f, t * 1.3f + 0.1f));
        const float x = float(x0 + i) + 1;
        for (int side : {-1, 1}) {
            Line(image, x, mid, x + 6, mid + side * len, 2.6f, Scale(leaf, 0.85f + 0.3f * t));
            // The alpha line repeats the colour line's ends and width; if they differed,
            // background would show or leaf would be cut off.
            GreyLine(alpha, x, mid, x + 6, mid + side * len, 2.6f, 255);
        }
    }
    Line(image, float(x0) + 1, mid, float(x0 + w) - 2, mid, 2.0f, Color{110, 96, 50});
    GreyLine(alpha, float(x0) + 1, mid, float(x0 + w) - 2, mid, 2.0f, 255);
}

void Bark(Image& image, GreyImage& alpha, int x0, int y0, int w, int h, Color dark, Color light,
          bool rings, uint32_t seed) {
    const TileNoise noise(seed);
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const float n = noise.Fbm(float(x - x0) / float(w), float(y - y0) / 64.0f, 2, 3);
            // The sine gives rings about every 4 rows, or upright furrows about every 5 columns,
            // and only ever darkens the noise.
            float t = n;
            if (rings)
                t *= 0.7f + 0.3f * std::fabs(std::sin(float(y) * 0.8f));
            else
                t *= 0.8f + 0.2f * std::sin(float(x - x0) * 1.3f);
            image.At(x, y) = Mix(dark, light, t);
            alpha.At(x, y) = 255;
        }
}

}  // namespace

void WriteTreeTextures(PackWriter& pack) {
    // The size must equal the side in TreesAtlas, whose rectangles are in texels. Alpha starts at
    // 0, so whatever is not painted stays transparent.
    Image trees(256, 256);
    GreyImage treesAlpha(256, 256, 0);
    const TreeAtlas& a = TreesAtlas();
    Crown(trees, treesAlpha, a.crown.x, a.crown.y, a.crown.w, a.crown.h, {24, 60, 20},
          {86, 140, 48}, 9100, 60);
    Frond(trees, treesAlpha, a.frond.x, a.frond.y, a.frond.w, a.frond.h, {70, 130, 40});
    // The dense crown: a fan of fronds seen from the side.
    for (int i = 0; i < 5; ++i) {
        // Each frond is 20 texels high but only 11 below the last, so they overlap. Each is also
        // 12 narrower and starts 6 further in, which keeps them centred: 128 wide at the top, 80
        // at the bottom.
        const int y = a.denseCrown.y + 4 + i * 11;
        Frond(trees, treesAlpha, a.denseCrown.x + i * 6, y, a.denseCrown.w - i * 12, 20,
              {60 + float(i) * 8, 120 + float(i) * 6, 36});
    }
    Bark(trees, treesAlpha, a.bark.x, a.bark.y, a.bark.w, a.bark.h, {50, 36, 24}, {104, 80, 56},
         false, 9200);
    Bark(trees, treesAlpha, a.palmTrunk.x, a.palmTrunk.y, a.palmTrunk.w, a.palmTrunk.h,
         {84, 66, 40}, {150, 124, 84}, true, 9300);
    pack.WriteTexture("trees.bmp", trees);
    pack.WriteAlpha("trees_alpha.bmp", treesAlpha);

    Image olive(128, 128);
    GreyImage oliveAlpha(128, 128, 0);
    const OliveAtlas& o = OliveTreeAtlas();
    Crown(olive, oliveAlpha, o.crown.x, o.crown.y, o.crown.w, o.crown.h, {60, 74, 50},
          {140, 156, 112}, 9400, 70);
    Bark(olive, oliveAlpha, o.trunk.x, o.trunk.y, o.trunk.w, o.trunk.h, {62, 52, 42},
         {120, 104, 84}, false, 9500);
    pack.WriteTexture("olivetree.bmp", olive);
    pack.WriteAlpha("olivetree_alpha.bmp", oliveAlpha);
}

}  // namespace content
