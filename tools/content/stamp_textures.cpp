// Pictures stamped into the ground: the airfield and the decals. They are
// read 1 : 1 from the top-left of a 256-wide bitmap, and the top row lands
// on the south edge, so designs stay symmetric where a mirror would show.

#include <algorithm>
#include <cmath>

#include "tools/content/draw.h"
#include "tools/content/noise.h"
#include "tools/content/textures.h"

namespace content {
namespace {

constexpr int kSide = 256;

void Airfield(Image& image, GreyImage& alpha) {
    image = Image(kSide, kSide);
    alpha = GreyImage(kSide, kSide, 0);
    const TileNoise noise(7100);
    // Apron and runway share a soft-edged shoulder of packed gravel.
    for (int y = 0; y < 86; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Signed distance in texels to the nearest runway edge, positive inside: the point
            // (13, 20) gives 3, from the left edge.
            const float runway =
                std::min({float(x) - 10, 246.0f - float(x), float(y) - 7, 37.0f - float(y)});
            // The apron begins at row 36 and the runway ends at 37. This overlap keeps the larger
            // distance from going negative between them, so no gravel strip divides the two.
            const float apron =
                std::min({float(x) - 150, 238.0f - float(x), float(y) - 36, 80.0f - float(y)});
            const float inside = std::max(runway, apron);
            // The shoulder is six texels wide. The apron ends at 80, so the row loop can stop at
            // 86.
            if (inside < -6) continue;
            const float n = noise.Fbm(float(x) / kSide, float(y) / kSide, 16, 3);
            Color c = Mix(Color{92, 88, 76}, Color{122, 116, 100}, n);
            if (inside >= 0) c = Mix(Color{52, 54, 58}, Color{78, 80, 84}, n);
            image.At(x, y) = c;
            // Alpha is full wherever the distance is 0 or more, so only the gravel is translucent;
            // halfway out, at -3, it is about 127.
            alpha.At(x, y) = 255 * SmoothStep(-6, 0, inside);
        }
    const Color paint{226, 226, 214};
    // Edge lines, dashed centre line, threshold bars at both ends.
    FillRect(image, 18, 14, 239, 15, paint);
    FillRect(image, 18, 29, 239, 30, paint);
    for (int x = 40; x < 222; x += 16) FillRect(image, x, 21, x + 8, 23, paint);
    for (int end : {20, 226})
        for (int y = 16; y < 29; y += 3) FillRect(image, end, y, end + 10, y + 2, paint);
    // Parking marks on the apron.
    for (int x = 162; x < 230; x += 22) {
        Ring(image, float(x) + 8, 58, 7, 1.2f, Color{210, 180, 60});
        FillRect(image, x + 7, 40, x + 9, 51, Color{210, 180, 60});
    }
}

// A crater: dark pit, raised lighter rim, scorched halo; alpha fades out.
void Crater(Image& image, GreyImage& alpha, float cx, float cy, float r, uint32_t seed) {
    const TileNoise noise(seed);
    const int x0 = int(cx - r * 1.8f), x1 = int(cx + r * 1.8f);
    const int y0 = int(cy - r * 1.8f), y1 = int(cy + r * 1.8f);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // A centre may be 40 texels from the border while the box of a crater of radius 24
            // reaches 43, so parts can fall outside.
            if (!image.Inside(x, y)) continue;
            const float n = noise.Fbm(float(x) / 64.0f, float(y) / 64.0f, 4, 3);
            // Distance in crater radii, shifted by noise up to 0.175 either way so that the rim is
            // not a perfect circle.
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r + (n - 0.5f) * 0.35f;
            if (d > 1.8f) continue;
            Color c;
            // For a radius of 20 the pit reaches 14 texels, the rim 21 and the halo 36, before the
            // noise.
            if (d < 0.7f)
                c = Mix(Color{30, 24, 18}, Color{58, 46, 34}, d / 0.7f);
            else if (d < 1.05f)
                c = Mix(Color{96, 80, 60}, Color{120, 102, 78}, n);
            else
                c = Mix(Color{44, 38, 30}, Color{70, 60, 48}, n);
            // The fade starts at 1.1, just past the rim, so pit and rim stay opaque and only the
            // halo blends away.
            const float a = 255 * (1 - SmoothStep(1.1f, 1.8f, d));
            // Where craters overlap, the stronger alpha wins and brings its colour along. A tie
            // keeps the earlier one, so a later crater does not cut into an opaque pit or rim.
            if (a > alpha.At(x, y)) {
                image.At(x, y) = c;
                alpha.At(x, y) = a;
            }
        }
}

void Craters(Image& image, GreyImage& alpha) {
    image = Image(kSide, kSide);
    alpha = GreyImage(kSide, kSide, 0);
    Scatter scatter(8200);
    for (int i = 0; i < 9; ++i) {
        // Radius and centre come from one sequence, so another draw, or a different order, would
        // move every crater after it.
        const float r = scatter.Range(9, 24);
        const float cx = scatter.Range(40, 216), cy = scatter.Range(40, 216);
        Crater(image, alpha, cx, cy, r, 8300 + uint32_t(i));
    }
}

void Scorch(Image& image, GreyImage& alpha) {
    image = Image(kSide, kSide);
    alpha = GreyImage(kSide, kSide, 0);
    const TileNoise noise(8400);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const float n = noise.Fbm(float(x) / 128.0f, float(y) / 128.0f, 4, 4);
            // Distance 1 lies 60 texels from the centre, and the noise moves it by up to 0.25.
            const float d = std::hypot(x + 0.5f - 64, y + 0.5f - 64) / 60 + (n - 0.5f) * 0.5f;
            const float a = 1 - SmoothStep(0.35f, 1.0f, d);
            if (a <= 0) continue;
            // Near the centre the noise can push d below zero, so it is clamped before mixing.
            image.At(x, y) = Mix(Color{20, 18, 16}, Color{54, 46, 38}, Clamp01(d));
            alpha.At(x, y) = 235 * a;
        }
}

// Painted base marking: two rings and four chevrons, symmetric both ways.
void BaseMarking(Image& image, GreyImage& alpha) {
    image = Image(kSide, kSide);
    alpha = GreyImage(kSide, kSide, 0);
    const Color paint{220, 214, 170};
    // Shapes are drawn in white on a mask so that its red channel reads as coverage. The paint
    // colour then stays even, and partial coverage goes into alpha alone.
    Image paintMask(kSide, kSide);
    Ring(paintMask, 64, 64, 50, 4, Color{255, 255, 255});
    Ring(paintMask, 64, 64, 24, 3, Color{255, 255, 255});
    for (int q = 0; q < 4; ++q) {
        const float a = float(q) * 1.5707964f;
        const float ca = std::cos(a), sa = std::sin(a);
        // r points outward and t sideways, turned about (64, 64). For q = 1 the tip (42, 0) lands
        // at (64, 106), between the two rings.
        auto px = [&](float r, float t) { return 64 + ca * r - sa * t; };
        auto py = [&](float r, float t) { return 64 + sa * r + ca * t; };
        FillTriangle(paintMask, px(30, -7), py(30, -7), px(30, 7), py(30, 7), px(42, 0), py(42, 0),
                     Color{255, 255, 255});
    }
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const float m = paintMask.At(x, y).r / 255.0f;
            if (m <= 0) continue;
            image.At(x, y) = paint;
            alpha.At(x, y) = 230 * m;
        }
}

// Ruined square: broken wall outlines and rubble over 256 x 128 texels.
void Ruins(Image& image, GreyImage& alpha) {
    image = Image(kSide, kSide);
    alpha = GreyImage(kSide, kSide, 0);
    const TileNoise noise(8600);
    // Dusty paving under everything.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            const float n = noise.Fbm(float(x) / 256.0f, float(y) / 128.0f, 8, 3);
            // Texels to the nearest border of the 256 x 128 area; the paving fades in over the
            // first 14.
            const float edge = std::min({float(x), 255.0f - float(x), float(y), 127.0f - float(y)});
            image.At(x, y) = Mix(Color{100, 92, 80}, Color{140, 130, 112}, n);
            alpha.At(x, y) = 200 * SmoothStep(0, 14, edge) * Clamp01(0.6f + n * 0.6f);
        }
    // Walls and rubble go on their own mask because they must later be blended over the paving by
    // strength.
    Image walls(kSide, kSide);
    const Color wall{255, 255, 255};
    const float rooms[][4] = {
        {20, 16, 90, 60}, {110, 20, 170, 70}, {60, 72, 130, 112}, {180, 40, 236, 104}};
    Scatter scatter(8700);
    for (const auto& r : rooms) {
        // The first corner is repeated as the fifth point, so side s can run from s to s + 1 and
        // the last one closes the room.
        const float xs[] = {r[0], r[2], r[2], r[0], r[0]}, ys[] = {r[1], r[1], r[3], r[3], r[1]};
        for (int s = 0; s < 4; ++s) {
            // Each wall is broken in the middle.
            const float gap = scatter.Range(0.3f, 0.6f);
            // The break is a fifth of the side long, centred on this point. A side from 20 to 90
            // with gap 0.5 breaks at 55, leaving 20 to 48 and 62 to 90.
            const float mx = xs[s] + (xs[s + 1] - xs[s]) * gap,
                        my = ys[s] + (ys[s + 1] - ys[s]) * gap;
            Line(walls, xs[s], ys[s], mx - (xs[s + 1] - xs[s]) * 0.1f,
                 my - (ys[s + 1] - ys[s]) * 0.1f, 3.5f, wall);
            Line(walls, mx + (xs[s + 1] - xs[s]) * 0.1f, my + (ys[s + 1] - ys[s]) * 0.1f, xs[s + 1],
                 ys[s + 1], 3.5f, wall);
        }
    }
    for (int i = 0; i < 160; ++i)
        FillDisc(walls, scatter.Range(8, 248), scatter.Range(8, 120), scatter.Range(0.8f, 2.4f),
                 Color{180, 180, 180});
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            const float m = walls.At(x, y).r / 255.0f;
            if (m <= 0) continue;
            // Rubble has m of about 0.7, so some paving colour shows through it, while walls at 1
            // take the dark colour fully.
            image.At(x, y) = Mix(image.At(x, y), Color{70, 62, 54}, m);
            // The factor 1.5 brings rubble up to the same alpha of 240 as the walls, above the
            // paving's limit of 200. Taking the maximum means a faint mask edge cannot thin the
            // paving.
            alpha.At(x, y) = std::max(alpha.At(x, y), 240 * std::min(m * 1.5f, 1.0f));
        }
}

// Where the alpha is 0 the colour is black, so the colour key agrees.
void ClearTransparent(Image& image, const GreyImage& alpha) {
    // Both arrays are walked with one index, so picture and alpha must have the same size.
    for (size_t i = 0; i < image.pixels.size(); ++i)
        if (alpha.values[i] < 0.5f) image.pixels[i] = {};
}

}  // namespace

void WriteStampTextures(PackWriter& pack) {
    Image image;
    GreyImage alpha;
    using Maker = void (*)(Image&, GreyImage&);
    const struct {
        const char* name;
        const char* alphaName;
        Maker make;
    } stamps[] = {
        {"Airfield.bmp", "Airfield_alpha.bmp", Airfield},
        {"decal_craters.bmp", "decal_craters_alpha.bmp", Craters},
        {"decal_scorch.bmp", "decal_scorch_alpha.bmp", Scorch},
        {"decal_base.bmp", "decal_base_alpha.bmp", BaseMarking},
        {"decal_ruins.bmp", "decal_ruins_alpha.bmp", Ruins},
    };
    for (const auto& stamp : stamps) {
        // The two images are reused for all stamps, so each maker has to replace both before
        // drawing; otherwise the previous stamp would remain.
        stamp.make(image, alpha);
        // Must run before the picture is written, since it changes the colours.
        ClearTransparent(image, alpha);
        pack.WriteTexture(stamp.name, image);
        pack.WriteAlpha(stamp.alphaName, alpha);
    }
}

}  // namespace content
