/*
 * Produces repeatable pseudo-random numbers. A hash turns integer lattice corners and a seed into
 * fixed values, Value blends four of them into smooth noise, and Fbm stacks Value at doubling
 * frequencies. Scatter holds state instead, so its results depend on how many draws came before.
 */
#include "tools/content/noise.h"

#include <cmath>
#include <initializer_list>

namespace content {

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t h = 0x9E3779B9u;
    for (uint32_t v : {a, b, c, d}) {
        h ^= v + 0x7F4A7C15u + (h << 6) + (h >> 2);
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
    }
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

float Hash01(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Dropping 8 bits leaves 24, which a float holds exactly, so the quotient cannot round up to
    // 1.
    return float(Hash(a, b, c, d) >> 8) / 16777216.0f;
}

namespace {

float Smooth(float t) {
    return t * t * (3 - 2 * t);
}

int Wrap(int i, int period) {
    // C++ remainders keep the sign: -1 with period 8 gives -1, and adding the period makes it 7.
    return ((i % period) + period) % period;
}

}  // namespace

float TileNoise::Value(float x, float y, int period, uint32_t octave) const {
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const float fx = Smooth(x - float(ix)), fy = Smooth(y - float(iy));
    auto corner = [&](int cx, int cy) {
        return Hash01(uint32_t(Wrap(cx, period)), uint32_t(Wrap(cy, period)), seed_, octave);
    };
    const float top = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * fx;
    const float bottom = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * fx;
    return top + (bottom - top) * fy;
}

float TileNoise::Fbm(float u, float v, int baseCells, int octaves, float gain) const {
    float sum = 0, amplitude = 1, total = 0;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * Value(u * float(cells), v * float(cells), cells, uint32_t(o));
        total += amplitude;
        amplitude *= gain;
        // Frequency and lattice period double together, so every octave still closes over one
        // tile.
        cells *= 2;
    }
    return sum / total;
}

uint32_t Scatter::Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

}  // namespace content
