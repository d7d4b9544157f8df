#pragma once
// How many units of each side stand idle in the world, kept up to date by
// the units themselves. A unit that calls for help asks only idle units of
// its own side; when the census has none, the call can skip its search of
// two hundred units around (in a battle where everybody fights, every hit
// would otherwise pay for such a search that finds nobody).

#include <array>
#include <cstdint>

namespace IGAME {

class IdleCensus {
  public:
    // Sides outside the counted range are never known to be without idle
    // units.
    static constexpr int32_t kCountedSides = 8;

    void Add(int32_t side, int32_t delta) {
        if (Counted(side)) idle_[size_t(side)] += delta;
    }
    bool NoneIdle(int32_t side) const { return Counted(side) && idle_[size_t(side)] == 0; }

  private:
    static bool Counted(int32_t side) { return side >= 0 && side < kCountedSides; }

    std::array<int32_t, kCountedSides> idle_{};
};

}  // namespace IGAME
