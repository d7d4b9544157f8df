#pragma once
// Deterministic noise for procedural pictures. Every lattice is periodic, so
// a picture sampled over one period tiles without seams.

#include <cstdint>

namespace content {

// A small integer hash; the same inputs give the same value on every run.
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0);
// Hash as a float in [0, 1).
float Hash01(uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0);

class TileNoise {
  public:
    explicit TileNoise(uint32_t seed) : seed_(seed) {}
    // Smooth value noise in [0, 1] at (x, y), given in lattice cells, with a
    // lattice that repeats every period cells.
    float Value(float x, float y, int period, uint32_t octave = 0) const;
    // Fractal sum of octaves; u and v in [0, 1) cover one tile, baseCells is
    // the lattice period of the first octave. Result roughly in [0, 1].
    float Fbm(float u, float v, int baseCells, int octaves, float gain = 0.5f) const;

  private:
    uint32_t seed_;
};

// The generator's own sequence for scattering things (never the C library's).
class Scatter {
  public:
    explicit Scatter(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t Next();
    float Unit() { return float(Next() >> 8) / 16777216.0f; }  // [0, 1)
    float Range(float a, float b) { return a + (b - a) * Unit(); }
    int Below(int n) { return int(Next() % uint32_t(n)); }

  private:
    uint32_t state_;
};

}  // namespace content
