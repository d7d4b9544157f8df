/*
 * Checks the life of a projectile in the test world: flight, ground and water impact, timeout,
 * hits, splitting, and what happens when its target or shooter goes away. A test usually sends a
 * spawn request, steps the world and then reads what was recorded: effects, ground marks, spawn
 * requests and the shooter's accuracy. Deletion is queued and carried out by the world, so a
 * projectile pointer is good only until the world has dropped it from its shells.
 */
#include "game/units/projectile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/core/exceptions.h"
#include "game/units/tank.h"
#include "support/unit_data.h"
#include "support/unit_world.h"

namespace korvex_test {
namespace {

using I3D::Vector3;
using IGAME::Projectile;
using IGAME::Tank;

class ProjectileTest : public ::testing::Test {
  protected:
    // Goes through ISpawn like a real shot and returns the newest shell. Without a shooter the
    // owner is side 1. The velocity travels in the request's direction field and is not
    // normalized.
    Projectile* Fire(int type, Vector3 from, Vector3 velocity, Tank* target, Tank* shooter) {
        IGAME::SpawnRequest r;
        r.kind = IGAME::SpawnProjectile;
        r.type = type;
        r.owner = shooter ? shooter->owner : 1;
        r.position = from;
        r.direction = velocity;
        r.target = target;
        r.shooter = shooter;
        world.ISpawn(r);
        return world.shells.back().get();
    }
    // Steps until the projectile is gone; returns the time it flew.
    float FlyOut(Projectile* p, float dt = 0.001f) {
        // Finds the end by looking for the pointer in world.shells and never reads through it,
        // since the projectile may be gone after a step. The loop stops after 100000 steps even if
        // the shell never ends, which is 100 seconds at the default dt.
        float start = world.frame.now;
        for (int i = 0; i < 100000; ++i) {
            world.Step(dt);
            bool alive = false;
            for (auto& s : world.shells) alive |= s.get() == p;
            if (!alive) break;
        }
        return world.frame.now - start;
    }
    UnitWorld world{kTanksIni, kProjectilesIni};
};

TEST_F(ProjectileTest, FallsUnderGravityAndHitsTheGround) {
    Tank* shooter = world.AddUnit(kBuilding, 1, -1000, 0);
    Tank* target = world.AddUnit(kBuilding, 2, 1000, 0);
    Projectile* p = Fire(kShell, {0, 10, 0}, {100, 0, 0}, target, shooter);
    EXPECT_EQ(p->GetKind(), Projectile::Kind());
    EXPECT_TRUE(world.grid.Holds(p));
    float flight = FlyOut(p);
    // Falling 10 units takes sqrt(2 * 10 / 9.81) = 1.43 seconds, and at 100 units per second the
    // shell covers 143 in x meanwhile. Both units stand 1000 away, so neither is in the way.
    EXPECT_NEAR(flight, 1.43f, 0.01f);
    auto hits = world.EffectsOf(11);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].position.x, 143, 1);
    ASSERT_EQ(world.scene.marks.size(), 1u);
    EXPECT_EQ(world.scene.marks[0].amount, 64);
    EXPECT_EQ(world.scene.marks[0].radius, 0);
    // A shot that ends on the ground counts as a miss and leaves the shooter at 0.8; a hit puts
    // the accuracy back to 1.
    EXPECT_FLOAT_EQ(shooter->accuracy, 0.8f);
    EXPECT_FALSE(world.grid.Holds(p));
}

TEST_F(ProjectileTest, SinkingIntoALakeSplashesWithoutACrater) {
    // The ground lies at -30 and the shell starts at -10, above the bottom but already below zero
    // height, so it must end as a splash and not reach the ground.
    world.scene.height = [](float, float) { return -30.0f; };
    Tank* target = world.AddUnit(kBuilding, 2, 1000, 0);
    Projectile* p = Fire(kShell, {0, -10, 0}, {10, 0, 0}, target, nullptr);
    FlyOut(p);
    EXPECT_EQ(world.EffectsOf(12).size(), 1u);
    EXPECT_TRUE(world.EffectsOf(11).empty());
    EXPECT_TRUE(world.scene.marks.empty());
}

TEST_F(ProjectileTest, TimesOutAfterThirtySecondsWithoutAnEffect) {
    // Ground and shell are a million units off zero in opposite directions, so a fall of 30
    // seconds, some 4400 units, ends on nothing and only the time limit is left.
    world.scene.height = [](float, float) { return -1e6f; };
    Tank* shooter = world.AddUnit(kBuilding, 1, 0, 0);
    Tank* target = world.AddUnit(kBuilding, 2, 500, 0);
    Projectile* p = Fire(kShell, {0, 1e6f, 0}, {0, 0, 0}, target, shooter);
    float flight = FlyOut(p, 0.05f);
    // The tolerance is just over one step of 0.05, as the limit is noticed at a step and not
    // between two.
    EXPECT_NEAR(flight, 30.0f, 0.06f);
    EXPECT_EQ(world.effects.size(), 1u);  // only the launch effect
    EXPECT_FLOAT_EQ(shooter->accuracy, 0.8f);

    // Without hit feedback the shooter's accuracy stays.
    Projectile* quiet = Fire(kQuiet, {0, 1e6f, 0}, {0, 0, 0}, target, shooter);
    FlyOut(quiet, 0.05f);
    EXPECT_FLOAT_EQ(shooter->accuracy, 0.8f);
}

TEST_F(ProjectileTest, WithoutTargetItIsDeletedAtItsFirstUpdate) {
    Fire(kShell, {0, 10, 0}, {10, 0, 0}, nullptr, nullptr);
    world.Step(0.01f);
    EXPECT_TRUE(world.shells.empty());
    EXPECT_EQ(world.deletedProjectiles, 1);
}

TEST_F(ProjectileTest, ShellsAtADestroyedTargetVanishAtTheirNextUpdate) {
    Tank* shooter = world.AddUnit(kBuilding, 1, -100, 0);
    Tank* target = world.AddUnit(kBuilding, 2, 100, 0);
    Fire(kShell, {0, 50, 0}, {10, 0, 0}, target, shooter);
    Fire(kShell, {0, 60, 0}, {10, 0, 0}, target, shooter);
    target->Damage(shooter, 1000);
    world.DeleteDead();
    // Removing the target does not remove the shells aimed at it; both stay listed until their own
    // next update, and then vanish without a hit effect.
    EXPECT_EQ(world.shells.size(), 2u);
    world.Step(0.01f);
    EXPECT_TRUE(world.shells.empty());
    EXPECT_TRUE(world.EffectsOf(13).empty());
}

TEST_F(ProjectileTest, HitDamagesResetsAccuracyAndSpreadsHitEffects) {
    Tank* shooter = world.AddUnit(kBuilding, 1, -100, 0);
    Tank* target = world.AddUnit(kBuilding, 2, 100, 0);
    // Starts low so that the reset to 1 by the hit can be seen.
    shooter->accuracy = 0.3f;
    Projectile* p = Fire(kShell, {100, 1, 0}, {0, 0, 0}, target, shooter);
    // The shell sits inside the target and the world is not stepped: HitTest and Hit are called
    // directly, so the result depends on no flight. The shooter, 200 units away, must not test as
    // hit.
    EXPECT_FALSE(p->HitTest(shooter));
    EXPECT_TRUE(p->HitTest(target));
    p->Hit(target);
    EXPECT_EQ(target->hitPoints, 70);
    EXPECT_FLOAT_EQ(shooter->accuracy, 1.0f);
    auto effects = world.EffectsOf(13);
    ASSERT_EQ(effects.size(), 2u);
    for (const auto& e : effects) {
        EXPECT_LE(std::fabs(e.position.x - 100), 1.0f);
        EXPECT_LE(std::fabs(e.position.y - 1), 1.0f);
        EXPECT_GE(e.delay, 0.0f);
        EXPECT_LT(e.delay, 0.5f);
    }
    // Hit only queues the projectile for deletion, so p is still there at this point.
    EXPECT_EQ(world.deadProjectiles.size(), 1u);
}

TEST_F(ProjectileTest, SplitsNearTheTargetIntoSpreadSubProjectiles) {
    Tank* shooter = world.AddUnit(kBuilding, 1, -100, 0);
    Tank* target = world.AddUnit(kBuilding, 2, 40, 0);
    Fire(kSplitter, {0, 0.5f, 0}, {0, 20, 0}, target, shooter);
    world.Step(0.01f);
    int parts = 0;
    for (const auto& r : world.requests) {
        // The requests also hold the fired splitter itself and the effects, so only the splinters
        // are counted.
        if (r.kind != IGAME::SpawnProjectile || r.type != kSplinter) continue;
        ++parts;
        EXPECT_EQ(r.target, target);
        EXPECT_EQ(r.shooter, shooter);
        // The fired shell is generation 0 and its parts carry one more; this number is what ends
        // repeated splitting.
        EXPECT_EQ(r.generation, 1);
        EXPECT_LE(std::fabs(r.direction.x), 10.0f);
        EXPECT_LE(std::fabs(r.direction.z), 10.0f);
    }
    EXPECT_EQ(parts, 5);
    EXPECT_EQ(world.EffectsOf(15).size(), 1u);
}

TEST_F(ProjectileTest, SplittingIntoItselfStopsAtTheGenerationCap) {
    Tank* target = world.AddUnit(kBuilding, 2, 10, 0);
    Fire(kSelfSplit, {0, 20, 0}, {0, 0, 0}, target, nullptr);
    world.Step(0.01f);
    // Without a cap the splits would go on within this step; generations 1
    // to 4 exist and generation 4 no longer splits.
    int spawned = world.Count(IGAME::SpawnProjectile);
    // One fired shell, then each generation splits in three: 1 + 3 + 9 + 27 + 81 = 121 requests.
    EXPECT_EQ(spawned, 1 + 3 + 9 + 27 + 81);
    int deepest = 0;
    for (const auto& r : world.requests) deepest = std::max(deepest, r.generation);
    EXPECT_EQ(deepest, Projectile::kMaxSplitGeneration);
}

TEST_F(ProjectileTest, HugeSplitAndEffectCountsAreBounded) {
    std::string shells = std::string(kProjectilesIni) +
                         "[many]\nID=9\nSplit=true\nSplitID=3\nSplitNum=100000000\nSplitDist=50\n"
                         "HitPFX=13\nHitPFXNum=100000000\n"
                         "[none]\nID=10\nSplit=true\nSplitID=3\nSplitNum=-5\nSplitDist=50\n";
    UnitWorld w{kTanksIni, shells};
    Tank* target = w.AddUnit(kBuilding, 2, 10, 0);
    IGAME::SpawnRequest r;
    r.kind = IGAME::SpawnProjectile;
    r.type = 9;
    r.target = target;
    w.ISpawn(r);
    // Hit is called directly, so the effect count is checked before any step.
    w.shells.back()->Hit(target);
    EXPECT_EQ(int(w.EffectsOf(13).size()), Projectile::kMaxSpawnCount);
    r.type = 10;
    w.ISpawn(r);
    w.Step(0.01f);
    int parts = 0;
    for (const auto& q : w.requests) parts += q.kind == IGAME::SpawnProjectile && q.type == 3;
    // The sum covers type 3 requests from both shells, yet equals the cap just once: the shell
    // with SplitNum -5 must not add parts of its own, nor may its negative count turn into a huge
    // one.
    EXPECT_EQ(parts, Projectile::kMaxSpawnCount);
}

TEST_F(ProjectileTest, OrientsAlongItsVelocityAndKeepsItWhenFallingStraightDown) {
    Tank* target = world.AddUnit(kBuilding, 2, 1000, 0);
    Projectile* p = Fire(kShell, {0, 500, 0}, {30, 0, 40}, target, nullptr);
    world.Step(0.01f);
    Vector3 forward = p->model.world.Row(2);
    EXPECT_NEAR(I3D::Dot(forward, I3D::Normalize(p->velocity)), 1, 1e-5);
    // Straight down there is no horizontal direction to take a heading from, so the shell must
    // keep its last rotation.
    p->velocity = {0, -5, 0};
    I3D::Matrix4 before = p->model.world;
    world.Step(0.01f);
    // Compares the 3 x 3 rotation only. Row 3 is the position, which still changes as the shell
    // falls and is checked separately below.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(p->model.world.m[i][j], before.m[i][j]);
    EXPECT_TRUE(std::isfinite(p->model.world.m[3][1]));
    EXPECT_EQ(p->model.world.Row(3), p->Position());
}

TEST_F(ProjectileTest, HomingKeepsTheHeadingTowardTheTarget) {
    Tank* target = world.AddUnit(kBuilding, 2, 100, 100);
    Projectile* p = Fire(kShell, {0, 500, 0}, {0, 0, 0}, target, nullptr);
    world.Step(0.01f);
    // The target is at equal x and z offsets, (100, 100), so the heading is an eighth of a turn.
    // The fired velocity is zero and cannot supply it.
    EXPECT_NEAR(p->create.heading, 3.14159265f / 4, 1e-5);
}

TEST_F(ProjectileTest, ForgettingTheShooterKeepsTheShellFlying) {
    Tank* shooter = world.AddUnit(kBuilding, 1, 0, 0);
    Tank* target = world.AddUnit(kBuilding, 2, 500, 0);
    Projectile* p = Fire(kShell, {0, 100, 0}, {50, 0, 0}, target, shooter);
    // Losing the shooter clears only that pointer and the shell keeps its target; losing the
    // target changes the mode to TargetNone.
    p->ForgetUnit(shooter);
    EXPECT_EQ(p->Shooter(), nullptr);
    EXPECT_EQ(p->targetMode, IGAME::TargetUnit);
    p->ForgetUnit(target);
    EXPECT_EQ(p->targetMode, IGAME::TargetNone);
}

TEST_F(ProjectileTest, AnyFailureInFlightIsReportedPlainly) {
    Tank* target = world.AddUnit(kBuilding, 2, 500, 0);
    Projectile* p = Fire(kShell, {0, 10, 0}, {1, 0, 0}, target, nullptr);
    // The return type is written out because a body that only throws would be deduced as void and
    // not fit the height function. Physics must turn this standard exception into a TextException
    // with its own fixed text.
    world.scene.height = [](float, float) -> float { throw std::runtime_error("gone"); };
    try {
        p->Physics(world.frame);
        ADD_FAILURE() << "no failure";
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "exception in Projectile::Physics");
    }
}

TEST(ProjectileModel, ShellsWithAModelAreDrawnUntilTheyAreDeleted) {
    UnitWorld w{kTanksIni, std::string(kProjectilesIni) + "[s]\nID=7\nModel=shell.x\n"};
    TestModels models;
    w.models = &models;
    Tank* target = w.AddUnit(kBuilding, 2, 500, 0);
    IGAME::SpawnRequest r;
    r.kind = IGAME::SpawnProjectile;
    r.type = 7;
    r.position = {0, 100, 0};
    r.target = target;
    w.ISpawn(r);
    Projectile* p = w.shells.back().get();
    // The address is taken while the shell exists, so the check after the deletion does not go
    // through p.
    I3D::ManagedObject* drawn = &p->model;
    EXPECT_TRUE(w.renderManager.Holds(drawn));
    EXPECT_EQ(models.loaded.back(), "Models\\shell.x");
    size_t textures = models.textures.size();
    p->Init3D();
    // A second Init3D asks for the texture once more, and exactly once.
    EXPECT_EQ(models.textures.size(), textures + 1);
    w.RequestProjectileDeletion(p);
    w.DeleteDead();
    EXPECT_FALSE(w.renderManager.Holds(drawn));
}

}  // namespace
}  // namespace korvex_test
