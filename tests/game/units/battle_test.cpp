// Whole skirmishes on the small test world: units find each other, fire,
// hit, explode and leave the world, until one side is gone.

#include <gtest/gtest.h>

#include <cmath>

#include "game/units/tank.h"
#include "support/unit_data.h"
#include "support/unit_world.h"

namespace korvex_test {
namespace {

// Goes by membership of world.units and looks at no hit points, so a destroyed unit counts until
// the world drops it from the list.
int Alive(const UnitWorld& w, int side) {
    int n = 0;
    for (const auto& u : w.units) n += u->owner == side;
    return n;
}

// The sides start as three pairs at x = -30, 0 and 30, 90 apart in z, and side 2 gets a heading of
// half a turn.
TEST(Battle, TwoSquadsFightUntilOneSideIsGone) {
    UnitWorld world{kTanksIni, kProjectilesIni};
    for (int i = 0; i < 3; ++i) {
        world.AddUnit(kTank, 1, -30.0f + 30 * i, 0);
        world.AddUnit(kTank, 2, -30.0f + 30 * i, 90, 3.14159f);
    }
    float t = 0;
    // The time limit keeps a stalemate from hanging the run: 600 seconds at 1/30 are about 18000
    // steps.
    while (Alive(world, 1) > 0 && Alive(world, 2) > 0 && t < 600) {
        world.Step(1.0f / 30);
        t += 1.0f / 30;
    }
    EXPECT_LT(t, 600) << "the battle never ended";
    EXPECT_TRUE(Alive(world, 1) == 0 || Alive(world, 2) == 0);
    // Each of the six units must be either deleted or still listed, so none is lost or counted
    // twice.
    EXPECT_EQ(world.deletedUnits + int(world.units.size()), 6);
    EXPECT_GE(world.sound.played.size(), size_t(world.deletedUnits));
    for (const auto& u : world.units) {
        EXPECT_EQ(u->attackTarget == nullptr || u->attackTarget->owner != u->owner, true);
        EXPECT_TRUE(world.grid.Holds(&u->proxy));
    }
    // Shells still in flight lost their targets and vanish.
    world.Run(1);
    EXPECT_TRUE(world.shells.empty());
}

TEST(Battle, AStrayingDropAndAMixedFleetRunWithoutFaults) {
    UnitWorld world{kTanksIni, kProjectilesIni};
    // Ground beyond x = -200 lies at -40, under the ship at x = -300. Elsewhere it slopes: at (50,
    // 50) it is 0.02 * 100 = 2.
    world.scene.height = [](float x, float z) { return x < -200 ? -40.0f : 0.02f * (x + z); };
    world.AddUnit(kShip, 2, -300, 0);
    world.AddUnit(kTank, 1, 0, 0);
    world.AddUnit(kBurster, 2, 50, 50);
    world.AddUnit(kBuilding, 3, 0, 80);
    IGAME::SpawnRequest plane;
    plane.kind = IGAME::SpawnUnit;
    plane.type = kPlane;
    plane.owner = 2;
    plane.order = IGAME::SpawnOrderFlyTo;
    plane.position = {-500, 30, 20};
    plane.heading = 1.5707964f;
    plane.targetX = 100;
    plane.targetZ = 20;
    world.ISpawn(plane);
    world.Run(120);
    // A NaN or infinity tends to persist in later sums, so one look after the run is enough for
    // the units that are left.
    for (const auto& u : world.units) {
        EXPECT_TRUE(std::isfinite(u->GetPos().x));
        EXPECT_TRUE(std::isfinite(u->GetPos().y));
        EXPECT_TRUE(std::isfinite(u->gunPitch));
    }
}

}  // namespace
}  // namespace korvex_test
