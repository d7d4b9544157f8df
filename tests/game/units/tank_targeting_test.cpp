/*
 * Checks how units choose enemies, call comrades, aim and fire, and whether the ballistic aim
 * point leads a shell to its target. The unit tests place units in a small world built from ini
 * text, advance it with Run or Step, and then read unit state or the world's log of spawn
 * requests, where fired shells show up. That log builds up during a test, so shot counts run from
 * its start and not from the last Run. The ballistics tests need no world: they fly a shell in
 * small time steps and measure where it comes down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/units/ballistics.h"
#include "game/units/tank.h"
#include "support/unit_data.h"
#include "support/unit_world.h"

namespace korvex_test {
namespace {

using I3D::Vector3;
using IGAME::Tank;
constexpr float kPi = std::numbers::pi_v<float>;

// GoogleTest builds a new fixture for each test, so the clock, the unit indices and the request
// log start afresh. Tests that need extra unit types build a second world of their own.
class TargetingTest : public ::testing::Test {
  protected:
    // Filters the whole request log anew on each call and returns a copy, so an earlier result
    // does not grow when the world runs on. Requests with a generation other than 0 are left out.
    std::vector<IGAME::SpawnRequest> Shots() const {
        std::vector<IGAME::SpawnRequest> shots;
        for (const auto& r : world.requests)
            if (r.kind == IGAME::SpawnProjectile && r.generation == 0) shots.push_back(r);
        return shots;
    }
    UnitWorld world{kTanksIni, kProjectilesIni};
};

TEST_F(TargetingTest, SearchSkipsFriendsAndNeutralsInGridOrder) {
    Tank* me = world.AddUnit(kTank, 1, 0, 0);
    world.AddUnit(kTank, 1, 10, 0);
    world.AddUnit(kTank, 0, 20, 0);
    Tank* first = world.AddUnit(kTank, 3, 30, 0);
    world.AddUnit(kTank, 2, 40, 0);
    world.AddUnit(kTank, 2, 100, 0);  // exactly at range: the search is strict
    EXPECT_EQ(me->Search(), first);
    first->Unlink();
    // Units are indexed in the order they were added, with me at 0, so index 4 is the enemy at x =
    // 40. Unlinking takes a unit out of the search but leaves it in this list.
    EXPECT_EQ(me->Search(), world.units[4].get());
}

TEST_F(TargetingTest, EnemiesInRangeFindEachOtherAndOpenFire) {
    Tank* a = world.AddUnit(kTank, 1, 0, 0);
    // Heading 0 faces +z, so a heading of pi turns b towards a. Their distance of 80 is inside the
    // range of 100.
    Tank* b = world.AddUnit(kTank, 2, 0, 80, kPi);
    world.Run(1.2f);  // the first think frame comes after one second
    EXPECT_EQ(a->OrderState(), IGAME::OrderAttack);
    EXPECT_EQ(a->attackTarget, b);
    EXPECT_EQ(b->attackTarget, a);
    EXPECT_TRUE(Shots().empty());  // the shot delay (2 s) has not passed
    // The clock now stands at 2.2 s, just past the shot delay, so both units have had time to fire
    // once.
    world.Run(1.0f);
    auto shots = Shots();
    ASSERT_GE(shots.size(), 2u);
    for (const auto& s : shots) {
        EXPECT_EQ(s.type, kShell);
        // The direction of a shot carries its speed as its length; it is not a unit vector.
        EXPECT_NEAR(I3D::Length(s.direction), 100, 1e-2);
    }
    // Every shot shows its launch effect from the unit and from the shell.
    EXPECT_EQ(world.EffectsOf(14).size(), 2 * shots.size());
}

TEST_F(TargetingTest, NeutralsAreAttackedOnlyByOrder) {
    Tank* a = world.AddUnit(kTank, 1, 0, 0);
    Tank* n = world.AddUnit(kBuilding, 0, 0, 50);
    // Three seconds cover both the first think frame and the shot delay, so the missing shots
    // cannot be put down to timing.
    world.Run(3);
    EXPECT_EQ(a->OrderState(), IGAME::OrderIdle);
    EXPECT_TRUE(Shots().empty());
    a->Attack(n);
    world.Run(2.5f);
    EXPECT_FALSE(Shots().empty());
    EXPECT_EQ(Shots().front().target, n);
}

TEST_F(TargetingTest, AHitCallsIdleComradesWithinTwoHundred) {
    Tank* attacker = world.AddUnit(kTank, 2, 0, -150);
    Tank* victim = world.AddUnit(kNoAi, 1, 0, 0);
    Tank* idle = world.AddUnit(kNoAi, 1, 150, 0);
    Tank* busy = world.AddUnit(kNoAi, 1, -150, 0);
    Tank* far = world.AddUnit(kNoAi, 1, 250, 0);
    Tank* other = world.AddUnit(kNoAi, 3, 10, 0);
    busy->GoTo(-300, 0);
    // The world is not stepped after this, so the call for help has to go out within Damage
    // itself.
    victim->Damage(attacker, 10);
    EXPECT_EQ(victim->attackTarget, attacker);  // the unit calls itself too
    EXPECT_EQ(idle->attackTarget, attacker);
    EXPECT_EQ(busy->OrderState(), IGAME::OrderPath);
    EXPECT_EQ(far->OrderState(), IGAME::OrderIdle);
    EXPECT_EQ(other->OrderState(), IGAME::OrderIdle);
    // A friendly hit calls nobody.
    Tank* friendFire = world.AddUnit(kNoAi, 1, 20, 0);
    // Index 2 is the idle unit, which is on side 1 like the one it hits.
    friendFire->Damage(world.units[2].get(), 1);
    EXPECT_EQ(friendFire->OrderState(), IGAME::OrderIdle);
}

// Calls for help skip their search while the census has no idle unit of
// the side, so it must follow every change of order, side and link.
TEST_F(TargetingTest, TheIdleCensusFollowsOrdersSidesAndUnlinking) {
    Tank* attacker = world.AddUnit(kTank, 2, 0, -150);
    Tank* victim = world.AddUnit(kNoAi, 1, 0, 0);
    Tank* comrade = world.AddUnit(kNoAi, 1, 150, 0);
    Tank* turncoat = world.AddUnit(kNoAi, 3, -150, 0);
    victim->Attack(attacker);
    comrade->GoTo(-300, 0);
    EXPECT_TRUE(world.census.NoneIdle(1));
    // Both units of side 1 have orders now, so this hit finds nobody to call and the comrade keeps
    // driving.
    victim->Damage(attacker, 1);
    EXPECT_EQ(comrade->OrderState(), IGAME::OrderPath);

    comrade->Stop();  // idle again: the next call reaches it
    EXPECT_FALSE(world.census.NoneIdle(1));
    victim->Damage(attacker, 1);
    EXPECT_EQ(comrade->attackTarget, attacker);

    turncoat->SetOwner(1);  // counted on its new side, no longer on its old
    EXPECT_TRUE(world.census.NoneIdle(3));
    // The victim and the comrade are already attacking, so the turncoat is the one idle unit this
    // call can reach.
    victim->Damage(attacker, 1);
    EXPECT_EQ(turncoat->attackTarget, attacker);

    victim->ForgetUnit(attacker);  // the order ends: idle
    EXPECT_FALSE(world.census.NoneIdle(1));
    // Only the victim is idle here. The other two leave while attacking, and their unlinking must
    // not upset the idle count.
    victim->Unlink();
    comrade->Unlink();
    turncoat->Unlink();
    EXPECT_TRUE(world.census.NoneIdle(1));
    EXPECT_FALSE(world.census.NoneIdle(2));  // the attacker stands idle
    // The attacker is destroyed without a prior Unlink, so its destruction alone has to take it
    // out of the census.
    world.units.clear();
    EXPECT_TRUE(world.census.NoneIdle(2));
}

TEST_F(TargetingTest, BurstsFireThreeSpreadShotsThenWaitTheShotDelay) {
    Tank* gunner = world.AddUnit(kBurster, 1, 0, 0);
    Tank* enemy = world.AddUnit(kBuilding, 2, 0, 60);
    // Enough hit points to keep the target alive, so that the firing rhythm is not cut short.
    enemy->hitPoints = 1e9f;
    gunner->Attack(enemy);
    std::vector<float> times;
    // 600 steps of 0.01 s make 6 s, which has room for two bursts of three shots.
    for (int i = 0; i < 600; ++i) {
        // A shot is noticed by the log growing during a step, so its time is known only to one
        // step of 0.01 s. The tolerance of 0.011 below allows for that.
        size_t before = Shots().size();
        world.Step(0.01f);
        if (Shots().size() > before) times.push_back(world.frame.now);
    }
    ASSERT_GE(times.size(), 6u);
    auto shots = Shots();
    // Offsets -1, 0, +1 along x in the gun frame (facing +z, no tilt).
    EXPECT_NEAR(shots[1].position.x - shots[0].position.x, 1, 1e-3);
    EXPECT_NEAR(shots[2].position.x - shots[1].position.x, 1, 1e-3);
    // The fourth shot opens the next burst and starts again at the first offset.
    EXPECT_NEAR(shots[3].position.x, shots[0].position.x, 1e-3);
    EXPECT_NEAR(times[1] - times[0], 0.11f, 0.011f);
    EXPECT_NEAR(times[2] - times[1], 0.11f, 0.011f);
    // The pause counts from the last shot of a burst. Counted from the first, the gap here would
    // be only about 1.79 s.
    EXPECT_NEAR(times[3] - times[2], 2.01f, 0.011f);
}

TEST_F(TargetingTest, SingleShotsComeBetweenHalfAndAWholeShotDelay) {
    Tank* gunner = world.AddUnit(kTank, 1, 0, 0);
    Tank* enemy = world.AddUnit(kBuilding, 2, 0, 60);
    enemy->hitPoints = 1e9f;
    gunner->Attack(enemy);
    std::vector<float> times;
    // 30 s of firing: even if each wait took the full 2 s, more than ten shots would fall.
    for (int i = 0; i < 3000; ++i) {
        size_t before = Shots().size();
        world.Step(0.01f);
        if (Shots().size() > before) times.push_back(world.frame.now);
    }
    ASSERT_GE(times.size(), 10u);
    for (size_t i = 1; i < times.size(); ++i) {
        // The shot delay is 2 s, so the bounds are 1 s and 2 s, each with two steps of slack.
        EXPECT_GE(times[i] - times[i - 1], 1.0f - 0.02f);
        EXPECT_LE(times[i] - times[i - 1], 2.0f + 0.02f);
    }
}

TEST_F(TargetingTest, AttackTargetAtExactlyTheRangeIsFiredAt) {
    Tank* gunner = world.AddUnit(kTank, 1, 0, 0);
    // Search passes over an enemy at exactly 100, but an attack ordered on one must still lead to
    // a shot.
    Tank* enemy = world.AddUnit(kBuilding, 2, 0, 100);
    gunner->Attack(enemy);
    world.Run(2.5f);
    ASSERT_FALSE(Shots().empty());
    EXPECT_EQ(Shots().front().target, enemy);
}

// Flies a shell from the origin along the aimed direction until it comes
// down through the target's height, and returns the miss distance.
float MissDistance(const Vector3& target, float speed, bool high) {
    Vector3 aim = IGAME::BallisticAim(target, speed, high);
    // Only the direction of the aim vector counts; its length is replaced by the shell's speed.
    Vector3 v = I3D::Normalize(aim) * speed;
    Vector3 p;
    const float dt = 1e-4f;
    // Ends the flight after 200 simulated seconds even if the shell never meets the landing
    // condition.
    for (int i = 0; i < 2000000; ++i) {
        v.y -= IGAME::kGravity * dt;
        p += v * dt;
        // The falling check matters for raised targets: with a target at height 30 the shell
        // starts below it, and the loop would otherwise stop on its first step.
        if (v.y < 0 && p.y < target.y) break;
    }
    return std::hypot(p.x - target.x, p.z - target.z);
}

TEST(Ballistics, BothArcsReachTheTargetPoint) {
    struct Case {
        Vector3 target;
        float speed;
    } cases[] = {
        {{0, 0, 300}, 100},   {{200, 0, 200}, 100}, {{0, 30, 500}, 100},
        {{-50, -20, 80}, 60}, {{0, 0, 1000}, 100},
    };
    for (const Case& c : cases) {
        for (bool high : {false, true}) {
            float miss = MissDistance(c.target, c.speed, high);
            // The tolerance grows with distance because the flight is integrated in steps: 20.5
            // units for the target at 1000, about 2.4 for the one at (-50, -20, 80).
            EXPECT_LT(miss, 0.02f * I3D::Length(c.target) + 0.5f)
                << c.target.x << "," << c.target.y << "," << c.target.z << " high " << high;
        }
        // Strictly less, so each case needs two distinct arcs. A target at or beyond the shell's
        // reach would fail here.
        EXPECT_LT(IGAME::BallisticAim(c.target, c.speed, false).y,
                  IGAME::BallisticAim(c.target, c.speed, true).y);
    }
}

TEST(Ballistics, OutOfReachAimsAtFortyFiveDegreesAndFallsShort) {
    Vector3 aim = IGAME::BallisticAim({0, 0, 2000}, 100, false);
    EXPECT_NEAR(aim.y, 100 * 100 / IGAME::kGravity, 0.05f);
    // The target is 2000 away, so a miss of more than 900 means the shell came down within 1100
    // units.
    EXPECT_GT(MissDistance({0, 0, 2000}, 100, false), 900);
}

TEST_F(TargetingTest, AimingTurnsTheTurretAndRaisesTheGun) {
    Tank* gunner = world.AddUnit(kTank, 1, 0, 0);
    Tank* enemy = world.AddUnit(kBuilding, 2, 60, 60);
    gunner->Attack(enemy);
    world.Run(3);
    // The turret angle is relative to the hull, so the sum gives the bearing in the world, however
    // much of the turn the hull made itself. The enemy at (60, 60) lies at pi/4.
    EXPECT_NEAR(gunner->heading + gunner->turretAngle, kPi / 4, 0.02f);
    // A low arc to 85 units at 100 units/s: about 2.4 degrees up.
    EXPECT_GT(gunner->gunPitch, 0.0f);
    // 0.1 rad is about 5.7 degrees: above the 2.4 of the low arc, far below the high one.
    EXPECT_LT(gunner->gunPitch, 0.1f);
}

TEST_F(TargetingTest, HighArcShellsRaiseTheGunToItsLimit) {
    // The gun's high arc is above the pitch limit of pi/4: it stops there.
    UnitWorld w{std::string(kTanksIni) +
                    "[mortar]\nID=20\nModel=m.x\nTurretModel=mt.x\n"
                    "HasTurret=true\nSize=5\nHitPoints=10\nProjectile=5\n",
                kProjectilesIni};
    Tank* gunner = w.AddUnit(20, 1, 0, 0);
    Tank* enemy = w.AddUnit(kBuilding, 2, 0, 60);
    gunner->Attack(enemy);
    w.Run(3);
    EXPECT_NEAR(gunner->gunPitch, kPi / 4, 1e-5);
}

TEST_F(TargetingTest, BadDataLeavesAimingAndBurstsSafe) {
    std::string tanks = std::string(kTanksIni) +
                        "[odd]\nID=22\nModel=o.x\nTurretModel=ot.x\nHasTurret=true\nSize=5\n"
                        "HitPoints=10\nProjectile=1\nBurst=true\nBurstNumber=-3\n"
                        "BurstDisplacementX=1\n";
    UnitWorld w{tanks, kProjectilesIni};
    Tank* gunner = w.AddUnit(22, 1, 0, 0);
    Tank* enemy = w.AddUnit(kBuilding, 2, 0, 60);
    enemy->hitPoints = 1e9f;
    gunner->Attack(enemy);
    // A ground without a usable normal gives a gun frame that cannot be
    // inverted: aiming waits, nothing becomes NaN.
    w.scene.normal = [](float, float) { return Vector3(0, 0, 0); };
    w.Run(5);
    EXPECT_TRUE(std::isfinite(gunner->turretAngle));
    EXPECT_TRUE(std::isfinite(gunner->gunPitch));
    EXPECT_EQ(gunner->burstIndex, 0);
    // Shots() reads the fixture's world, so the requests of w are gathered here.
    std::vector<IGAME::SpawnRequest> shots;
    for (const auto& r : w.requests)
        if (r.kind == IGAME::SpawnProjectile) shots.push_back(r);
    ASSERT_GE(shots.size(), 2u);
    EXPECT_EQ(shots[0].position.x, shots[1].position.x);  // no burst offsets
}

TEST_F(TargetingTest, UnitsWithoutAiOnlyTurnAndFireInPlace) {
    std::string tanks = std::string(kTanksIni) +
                        "[turret]\nID=21\nModel=t.x\nTurretModel=tt.x\nHasTurret=true\nSize=5\n"
                        "HitPoints=10\nProjectile=1\nAI=false\n";
    UnitWorld w{tanks, kProjectilesIni};
    Tank* gun = w.AddUnit(21, 1, 0, 0);
    w.AddUnit(kBuilding, 2, 0, 50);
    w.Run(4);
    // Its call for help reaches itself, but it never drives.
    EXPECT_EQ(gun->OrderState(), IGAME::OrderAttack);
    // Compared exactly: even a slight drift from the starting point fails.
    EXPECT_EQ(gun->GetPos(), Vector3(0, 0, 0));
    bool fired = false;
    for (const auto& r : w.requests) fired |= r.kind == IGAME::SpawnProjectile;
    EXPECT_TRUE(fired);
}

}  // namespace
}  // namespace korvex_test
