// A whole battle on the world, without a display: units drive, fight, die
// and are deleted; an airplane lands on the airfield, drops its vehicle and
// departs; a second mission starts from nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "tests/game/world/support/world_fixture.h"

namespace {

using I3D::Vector3;
using IGAME::Tank;
using korvex_test::WorldFixture;

constexpr float kDt = 0.05f;
constexpr int kSteps = int(130 / kDt);  // more than two minutes of game time

float Distance2D(const Vector3& a, float x, float z) {
    return std::hypot(a.x - x, a.z - z);
}

class WorldBattle : public testing::Test {
  protected:
    void SetUp() override {
        w.CreateMission();
        // The fight: two tanks of side 2 against a tank and a depot of side 1.
        alpha = w.SpawnUnit(korvex_test::kTankType, 2, -200, 200, "alpha");
        bravo = w.SpawnUnit(korvex_test::kTankType, 1, -200, 270, "bravo");
        w.SpawnUnit(korvex_test::kTankType, 2, -140, 200, "charlie");
        w.SpawnUnit(korvex_test::kBuildingType, 1, -260, 230, "depot");
        // Far from the fight: a jeep and a ship with orders.
        runner = w.SpawnUnit(korvex_test::kRunnerType, 2, 100, 100, "runner", IGAME::SpawnOrderGoTo,
                             100, 300);
        ship = w.SpawnUnit(korvex_test::kShipType, 2, 700, 700, "ship", IGAME::SpawnOrderGoTo, 760,
                           860);
        // Flies in along +x towards the airfield at (300, -300).
        plane = w.SpawnUnit(korvex_test::kAirplaneType, 2, -100, -300, "plane",
                            IGAME::SpawnOrderFlyTo, 300, -300, 1.5707964f);
        ASSERT_TRUE(alpha && bravo && runner && ship && plane);
        w.world->Select(alpha);
        w.world->Select(bravo);
    }

    WorldFixture w;
    Tank* alpha = nullptr;
    Tank* bravo = nullptr;
    Tank* runner = nullptr;
    Tank* ship = nullptr;
    Tank* plane = nullptr;
};

TEST_F(WorldBattle, RunsTwoMinutesAsAPlayerWouldSeeIt) {
    IGAME::World& world = *w.world;
    std::set<Tank*> alive(world.Tanks().begin(), world.Tanks().end());
    std::map<std::string, float> lowestHealth;
    std::set<std::string> destroyed;
    std::set<int> planeStates;
    bool sawProjectile = false, sawEffect = false, runnerArrived = false;
    bool alphaEngaged = false, bravoEngaged = false;
    int ballisticChecks = 0;
    Tank* dropped = nullptr;
    float planeXAtDeparture = 0;
    std::map<IGAME::Projectile*, Vector3> lastVelocity;

    for (int step = 0; step < kSteps; ++step) {
        w.Step(kDt);
        // Nothing stays requested once the step is over.
        ASSERT_EQ(world.DeadTanks().Count(), 0);
        ASSERT_EQ(world.DeadProjectiles().Count(), 0);
        ASSERT_EQ(world.FinishedEffects().Count(), 0);

        // Deleted units leave every list; none comes back.
        std::set<Tank*> now(world.Tanks().begin(), world.Tanks().end());
        for (Tank* gone : alive) {
            if (now.count(gone)) continue;
            EXPECT_LT(world.GetMinimap().Objects().Find(gone), 0);
            EXPECT_LT(world.Selection().Find(gone), 0);
            if (gone == alpha) destroyed.insert("alpha"), alpha = nullptr;
            if (gone == bravo) destroyed.insert("bravo"), bravo = nullptr;
            if (gone == runner || gone == ship || gone == plane) ADD_FAILURE() << "bystander died";
        }
        for (Tank* t : now) {
            if (!alive.count(t) && t->create.type == korvex_test::kDroppedType) dropped = t;
            lowestHealth[t->create.name.c_str()] = std::min(
                lowestHealth.count(t->create.name.c_str()) ? lowestHealth[t->create.name.c_str()]
                                                           : t->hitPoints,
                t->hitPoints);
        }
        alive = now;
        EXPECT_EQ(world.GetMinimap().Objects().Count(), world.Tanks().Count());

        // Shells fly on ballistic arcs: gravity alone changes the velocity.
        std::map<IGAME::Projectile*, Vector3> velocity;
        for (IGAME::Projectile* p : world.Projectiles()) {
            sawProjectile = true;
            velocity[p] = p->velocity;
            auto before = lastVelocity.find(p);
            if (before == lastVelocity.end()) continue;
            EXPECT_NEAR(p->velocity.x, before->second.x, 1e-3f);
            EXPECT_NEAR(p->velocity.z, before->second.z, 1e-3f);
            EXPECT_NEAR(p->velocity.y, before->second.y - IGAME::Projectile::kGravity * kDt, 1e-3f);
            ++ballisticChecks;
        }
        lastVelocity = velocity;
        sawEffect = sawEffect || world.ParticleEffects().Count() > 0;

        // Nobody ordered the duellists to fight: they find each other.
        if (alpha && (alpha->target || alpha->attackTarget)) alphaEngaged = true;
        if (bravo && (bravo->target || bravo->attackTarget)) bravoEngaged = true;
        if (runner->OrderState() == IGAME::OrderIdle && Distance2D(runner->GetPos(), 100, 300) < 12)
            runnerArrived = true;
        EXPECT_FLOAT_EQ(ship->GetPos().y, -19.0f) << "ships sit on the water";
        planeStates.insert(plane->OrderState());
        if (plane->OrderState() == IGAME::OrderDeparture && planeXAtDeparture == 0)
            planeXAtDeparture = plane->GetPos().x;
    }

    // Units drive to their orders and stop within the arrival radius.
    EXPECT_TRUE(runnerArrived);
    EXPECT_EQ(runner->OrderState(), IGAME::OrderIdle);
    EXPECT_EQ(runner->speed, 0);
    EXPECT_LT(Distance2D(runner->GetPos(), 100, 300), 12.0f);
    EXPECT_LT(Distance2D(ship->GetPos(), 760, 860), 12.0f);

    // Idle units found their enemies, fired, hit, and the losers died once.
    EXPECT_TRUE(alphaEngaged);
    EXPECT_TRUE(bravoEngaged);
    EXPECT_TRUE(sawProjectile);
    EXPECT_GT(ballisticChecks, 20);
    EXPECT_TRUE(sawEffect);
    EXPECT_EQ(destroyed.size(), 1u) << "one of the two duelling tanks is destroyed";
    EXPECT_LT(lowestHealth["alpha"] + lowestHealth["bravo"], 200.0f);
    EXPECT_LT(lowestHealth["depot"], 50.0f) << "the depot came under fire too";
    EXPECT_EQ(world.CountUnitsOfSide(1) + world.CountUnitsOfSide(2), world.Tanks().Count());

    // The airplane came in, flew its circuit, dropped its vehicle and left.
    EXPECT_TRUE(planeStates.count(IGAME::OrderApproach));
    EXPECT_TRUE(planeStates.count(IGAME::OrderCircuit));
    EXPECT_TRUE(planeStates.count(IGAME::OrderDeparture));
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->owner, 2);
    EXPECT_EQ(world.CountUnitsInRect(2, 150, -450, 600, -150) >= 1, true);
    EXPECT_LT(plane->GetPos().x, planeXAtDeparture - 100) << "departs back the way it came";

    // Nothing of this mission survives the next one.
    w.CreateMission(8);
    EXPECT_EQ(world.Tanks().Count(), 0);
    EXPECT_EQ(world.Projectiles().Count(), 0);
    EXPECT_EQ(world.ParticleEffects().Count(), 0);
    EXPECT_EQ(world.EffectRenderer().Count(), 0);
    EXPECT_EQ(world.Selection().Count(), 0);
    EXPECT_EQ(world.GetMinimap().Objects().Count(), 0);
    EXPECT_EQ(world.DeadTanks().Count(), 0);
    EXPECT_EQ(world.FindUnitByName("charlie"), nullptr);
    for (int32_t i = 0; i < world.LookupGrid().CellsX(); ++i)
        for (int32_t j = 0; j < world.LookupGrid().CellsZ(); ++j)
            for (I3D::ManagedObject* o : *world.LookupGrid().Cell(i, j))
                ASSERT_EQ(o->GetKind(), IGAME::Tree::Kind()) << "only the new forest is filed";
    for (int step = 0; step < 40; ++step) w.Step(kDt);
}

}  // namespace
