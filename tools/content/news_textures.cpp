// Pictures of the news intermission: an invented planet, its clouds, the
// fictional channel backdrop, the emblem texture and the text-page banner.

#include <cmath>

#include "tools/content/draw.h"
#include "tools/content/noise.h"
#include "tools/content/textures.h"

namespace content {
namespace {

constexpr int kSide = 256;
constexpr float kPi = 3.14159265f;

// Equirectangular map: u = longitude, v = latitude from the north pole.
// Noise is sampled on the sphere so that the seam and the poles are clean.
float SphereNoise(const TileNoise& noise, float u, float v, float scale, int octaves) {
    const float lon = u * 2 * kPi, lat = v * kPi;
    const float x = std::sin(lat) * std::cos(lon), y = std::cos(lat),
                z = std::sin(lat) * std::sin(lon);
    float sum = 0, amplitude = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        const float s = scale * float(1 << o);
        // Two planar samples blended by the normal keep the field smooth.
        const float a = noise.Value((x + 2) * s, (y + 2) * s, 4096, uint32_t(o));
        const float b = noise.Value((z + 2) * s, (y + 5) * s, 4096, uint32_t(o) + 50);
        sum += amplitude * (a * 0.5f + b * 0.5f);
        total += amplitude;
        amplitude *= 0.5f;
    }
    return sum / total;
}

Image Planet() {
    const TileNoise noise(6100);
    Image image(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float u = (x + 0.5f) / kSide, v = (y + 0.5f) / kSide;
            const float h = SphereNoise(noise, u, v, 2.0f, 5);
            const float polar = std::fabs(v - 0.5f) * 2;
            Color c;
            if (h < 0.5f)
                c = Mix(Color{10, 30, 90}, Color{30, 80, 150}, h / 0.5f);
            else if (h < 0.53f)
                c = Color{190, 180, 130};
            else
                c = Mix(Color{50, 110, 40}, Color{130, 110, 70}, Clamp01((h - 0.53f) * 5));
            if (polar > 0.86f) c = Mix(c, Color{230, 236, 240}, SmoothStep(0.86f, 0.92f, polar));
            image.At(x, y) = c;
        }
    return image;
}

Image Clouds() {
    const TileNoise noise(6200);
    Image image(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float u = (x + 0.5f) / kSide, v = (y + 0.5f) / kSide;
            const float n = SphereNoise(noise, u, v, 3.0f, 5);
            const float c = 255 * SmoothStep(0.5f, 0.72f, n);
            image.At(x, y) = {c, c, c};
        }
    return image;
}

// Channel backdrop (upper half used): concentric arcs and horizontal bars
// in blue on black; drawn additively.
Image ChannelBackdrop() {
    Image image(kSide, kSide);
    for (int y = 0; y < kSide / 2; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float dx = x + 0.5f - 60, dy = y + 0.5f - 64;
            const float r = std::hypot(dx, dy);
            float k = 0.5f + 0.5f * std::cos(r * 0.35f);
            k *= Clamp01(1.2f - r / 140);
            Color c = Scale(Color{40, 90, 200}, k);
            if (y > 80 && y < 96) c = Add(c, Color{120, 20, 20});
            if (y > 98 && y < 102) c = Add(c, Color{160, 160, 170});
            image.At(x, y) = c;
        }
    FillDisc(image, 60, 64, 22, Color{200, 220, 255});
    Ring(image, 60, 64, 30, 3, Color{120, 160, 240});
    return image;
}

// Emblem texture: brushed metal with a bright diagonal sheen.
Image EmblemMetal() {
    const TileNoise noise(6300);
    Image image(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const float n = noise.Fbm(float(x) / 128.0f, float(y) / 8.0f, 8, 2);
            const float sheen = std::exp(-std::pow((float(x) - float(y)) / 30.0f, 2.0f));
            const float g = 120 + n * 50 + sheen * 80;
            image.At(x, y) = {g * 0.95f, g * 0.85f, g * 0.55f};
        }
    return image;
}

// Text-page backdrop: a dim field crossed by one diagonal band, with three
// rings set in a triangle; modulated by the bar colours under the text.
Image Banner() {
    Image image(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float t = float(y) / kSide;
            Color c = Mix(Color{46, 52, 70}, Color{30, 36, 50}, t);
            const float band = std::fabs(float(x) - float(y) * 0.6f - 60) / 40;
            if (band < 1) c = Mix(c, Color{70, 64, 52}, 1 - band * band);
            image.At(x, y) = c;
        }
    const float rings[3][2] = {{176, 96}, {208, 152}, {144, 152}};
    for (const auto& r : rings) Ring(image, r[0], r[1], 18, 4, Color{84, 90, 104});
    return image;
}

}  // namespace

void WriteNewsTextures(PackWriter& pack) {
    pack.WriteTexture("Earth2.bmp", Planet());
    pack.WriteTexture("EarthClouds.bmp", Clouds());
    pack.WriteTexture("CNN.bmp", ChannelBackdrop());
    pack.WriteTexture("logotexture.bmp", EmblemMetal());
    pack.WriteTexture("israel.bmp", Banner());
}

}  // namespace content
