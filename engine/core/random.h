#pragma once
// The one process-wide random generator. Landscapes, forests and crash
// reports depend on its exact sequence, so it is ours and never the C
// library's: state = state * 214013 + 2531011 (mod 2^32), output bits 16..30.

#include <cstdint>

namespace I3D {

class RandomGenerator {
  public:
    static constexpr int kMax = 0x7FFF;

    explicit RandomGenerator(uint32_t seed = 1) : state_(seed) {}
    void Seed(uint32_t seed) { state_ = seed; }
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return int((state_ >> 16) & 0x7FFF);
    }
    uint32_t State() const { return state_; }

  private:
    uint32_t state_;
};

// The shared generator every Part draws from (srand / rand of the Parts).
RandomGenerator& SharedRandom();
inline void SeedRandom(uint32_t seed) {
    SharedRandom().Seed(seed);
}
inline int Random() {
    return SharedRandom().Next();
}

}  // namespace I3D
