// Particle sprites: bright on black (they are drawn additively), radially
// symmetric so that the renderer's upside-down mapping does not show.

#include <cmath>

#include "tools/content/draw.h"
#include "tools/content/noise.h"
#include "tools/content/textures.h"

namespace content {
namespace {

// A soft noisy puff centred in a cell.
void Puff(Image& image, int x0, int y0, int side, Color color, float radius, float roughness,
          uint32_t seed, float core = 0) {
    const TileNoise noise(seed);
    const float c = side * 0.5f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float dx = x + 0.5f - c, dy = y + 0.5f - c;
            const float n = noise.Fbm(float(x) / side, float(y) / side, 4, 4);
            // Distance is measured in radii: with side 64 and radius 0.9 it reaches 1 at 28.8
            // pixels. Noise then shifts it by up to half the roughness either way, which makes the
            // outline ragged.
            const float d = std::hypot(dx, dy) / (radius * c) + (n - 0.5f) * roughness;
            const float k = 1 - SmoothStep(core, 1.0f, d);
            // Adding keeps whatever the cell already holds, and the same noise that bends the edge
            // also varies the brightness.
            image.At(x0 + x, y0 + y) =
                Add(image.At(x0 + x, y0 + y), Scale(color, k * (0.6f + 0.6f * n)));
        }
}

Image Flash() {
    Image image(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = x + 0.5f - 32, dy = y + 0.5f - 32;
            const float r = std::hypot(dx, dy) / 32;
            const float ang = std::atan2(dy, dx);
            // The cosine of three times the angle peaks in size six times a turn, and the eighth
            // power narrows those peaks into rays.
            const float rays = std::pow(std::fabs(std::cos(ang * 3)), 8.0f);
            const float k = Clamp01(std::exp(-r * r * 10) + rays * Clamp01(1 - r) * 0.6f);
            // Blue falls with k squared, so the sprite yellows as it dims: k = 0.5 gives about
            // 127, 115, 40.
            image.At(x, y) = {255 * k, 230 * k, 160 * k * k};
        }
    return image;
}

// 4 x 4 frames, row-major from the top left: a fireball that grows, cools
// from white through orange to dark red and fades.
Image Explosion() {
    Image image(256, 256);
    for (int f = 0; f < 16; ++f) {
        const float t = float(f) / 15.0f;
        const int x0 = (f % 4) * 64, y0 = (f / 4) * 64;
        const Color hot{255, 240, 200}, warm{255, 140, 40}, cool{120, 36, 14};
        // The two ramps meet at warm when t is 0.4, which is frame 6, so the colour does not jump
        // there.
        const Color c = t < 0.4f ? Mix(hot, warm, t / 0.4f) : Mix(warm, cool, (t - 0.4f) / 0.6f);
        // Frames 0 to 8 keep full brightness; frame 15 has t = 1 and comes out black.
        const float fade = 1 - SmoothStep(0.55f, 1.0f, t);
        // The radius grows from 0.6 to 1.0 of the half cell, and Puff writes only inside its own
        // cell, so frames do not bleed into each other.
        Puff(image, x0, y0, 64, Scale(c, 1.3f * fade), 0.6f + 0.4f * t, 0.6f, 7000 + uint32_t(f),
             0.45f);
    }
    return image;
}

// 2 x 2 frames of a splash: a ring of droplets that spreads.
Image Splash() {
    Image image(128, 128);
    for (int f = 0; f < 4; ++f) {
        const int x0 = (f % 2) * 64, y0 = (f / 2) * 64;
        const float t = float(f) / 3.0f;
        Scatter scatter(7200 + uint32_t(f));
        Puff(image, x0, y0, 64, Scale(Color{140, 170, 200}, 1 - t * 0.6f), 0.3f + 0.2f * t, 0.5f,
             7300 + uint32_t(f));
        for (int i = 0; i < 24; ++i) {
            // The step is 15 degrees, so 24 droplets close the circle. A jitter of 0.1 radian is
            // less than half a step and cannot swap neighbours.
            const float a = float(i) * 0.2617994f + scatter.Range(-0.1f, 0.1f);
            // In the last frame a droplet centre lies at most 28.8 pixels out; with the largest
            // disc that makes 31.2, still within the 32-pixel half cell.
            const float r = (8 + 16 * t) * scatter.Range(0.8f, 1.2f);
            FillDisc(image, x0 + 32 + std::cos(a) * r, y0 + 32 + std::sin(a) * r,
                     scatter.Range(1.0f, 2.4f), Color{230, 240, 255}, 1 - t * 0.5f);
        }
    }
    return image;
}

// 2 x 2 frames of sparks: small bright points with short streaks.
Image Sparks() {
    Image image(64, 64);
    for (int f = 0; f < 4; ++f) {
        const int x0 = (f % 2) * 32, y0 = (f / 2) * 32;
        Scatter scatter(7400 + uint32_t(f));
        FillDisc(image, x0 + 16, y0 + 16, 3, Color{255, 240, 180});
        for (int i = 0; i < 6; ++i) {
            // Streaks start at 0.4 of r and end at r, which stays below 13 so that they fit the
            // 16-pixel half cell.
            const float a = scatter.Range(0, 6.2831853f), r = scatter.Range(5, 13);
            Line(image, x0 + 16 + std::cos(a) * r * 0.4f, y0 + 16 + std::sin(a) * r * 0.4f,
                 x0 + 16 + std::cos(a) * r, y0 + 16 + std::sin(a) * r, 1.2f, Color{255, 200, 90});
        }
    }
    return image;
}

Image Single(Color color, float radius, float roughness, uint32_t seed) {
    Image image(64, 64);
    // The core is left at 0, so the puff starts fading right from its centre, unlike the solid
    // middle of a fireball.
    Puff(image, 0, 0, 64, color, radius, roughness, seed);
    return image;
}

}  // namespace

void WriteParticleTextures(PackWriter& pack) {
    pack.WriteTexture("smoke.bmp", Single({150, 150, 150}, 0.9f, 0.7f, 7500));
    pack.WriteTexture("flash.bmp", Flash());
    pack.WriteTexture("dust.bmp", Single({150, 126, 90}, 0.9f, 0.8f, 7600));
    pack.WriteTexture("explosion.bmp", Explosion());
    pack.WriteTexture("splash.bmp", Splash());
    pack.WriteTexture("spark.bmp", Sparks());
}

}  // namespace content
