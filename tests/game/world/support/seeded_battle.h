#pragma once
// A fixed, seeded battle on the headless device with the real quad tree:
// two sides of tanks in one front or in small squads, shells that split,
// effects, deaths and track marks. Its checksum covers every unit's place,
// heading, health and orders, every projectile and every texel of every
// patch texture, so that a faster step can be shown to do exactly the same.

#include <cstdint>
#include <memory>

#include "game/units/frame_context.h"
#include "game/world/world.h"

namespace korvex_test {

class DrawnWorld;

enum class BattleLayout {
    // Every unit in one block of alternating rows 20 apart.
    kFront,
    // Six units in two rows of three, the squads 68 apart.
    kSquads,
};

// Land over the whole map, one region of the first type.
void AddOpenLand(IGAME::WorldDesc& desc);

// Where unit i of a battle of the given size stands, and its row (rows of
// even number face north).
struct BattleSpot {
    float x = 0, z = 0;
    int row = 0;
};
BattleSpot BattleSpotOf(int i, int units, BattleLayout layout);

class SeededBattle {
  public:
    SeededBattle(int units, BattleLayout layout);
    ~SeededBattle();
    SeededBattle(const SeededBattle&) = delete;
    SeededBattle& operator=(const SeededBattle&) = delete;

    bool Ok() const;
    void Step();
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) Step();
    }
    // FNV-1a over units, projectiles, the number of effects and the patch
    // textures, every mip level.
    uint64_t Checksum() const;
    IGAME::World& World() const;

  private:
    std::unique_ptr<DrawnWorld> drawn_;
};

}  // namespace korvex_test
