/*
 * Moves units through the small test world and compares speed, heading, place and recorded side
 * effects with values worked out by hand. Ground units come first: orders, turning, pushing,
 * heights, tracks and failures. Airplanes follow, through approach, circuit, drop and departure.
 * The last tests call the matrix and angle functions directly, without a world, and compare the
 * pose cache and the quick angle reduction with their plain counterparts bit for bit. Tests that
 * run several cases build a new world for each, so that units of one case cannot touch those of
 * the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "engine/core/exceptions.h"

#include "game/units/tank.h"
#include "game/units/unit_matrices.h"
#include "game/units/unit_pose_cache.h"
#include "support/unit_data.h"
#include "support/unit_world.h"

namespace korvex_test {
namespace {

using I3D::Vector3;
using IGAME::Tank;
constexpr float kPi = std::numbers::pi_v<float>;

class TankMovementTest : public ::testing::Test {
  protected:
    UnitWorld world{kTanksIni, kProjectilesIni};
};

TEST_F(TankMovementTest, HeadingIsWrappedAtTheStartOfTheUpdate) {
    Tank* unit = world.AddUnit(kNoAi, 0, 0, 0, 3.5f);
    world.Step(0.01f);
    // One whole turn is taken off: 3.5 - 6.283 = -2.783, which lies within a half turn either way.
    EXPECT_NEAR(unit->heading, 3.5f - 2 * kPi, 1e-5);
}

TEST_F(TankMovementTest, DrivesAlongThePathAndStopsWithinTheArrivalRadius) {
    Tank* unit = world.AddUnit(kSlowTurn, 1, 0, 0);
    unit->GoTo(0, 30);
    EXPECT_EQ(unit->OrderState(), IGAME::OrderPath);
    world.Step(0.01f);
    EXPECT_FLOAT_EQ(unit->speed, 15.0f);  // half the distance
    world.Run(5);
    EXPECT_EQ(unit->OrderState(), IGAME::OrderIdle);
    EXPECT_EQ(unit->speed, 0);
    float left = 30 - unit->GetPos().z;
    // Speed is half the distance, so near the radius of 12 it is about 6, or 0.2 a step. The unit
    // thus stops just inside 12 and cannot get as far as 11.
    EXPECT_LT(left, 12.0f);
    EXPECT_GT(left, 11.0f);
}

TEST_F(TankMovementTest, ShortMovesDriveStraightAndFollowWaypoints) {
    Tank* unit = world.AddUnit(kSlowTurn, 1, 0, 0);
    // At 19 the unit drives straight without asking the scene for a path, whereas the 30 of the
    // test above takes the path order.
    unit->GoTo(0, 19);
    EXPECT_EQ(unit->OrderState(), IGAME::OrderDrive);
    EXPECT_EQ(world.scene.pathRequests, 0);

    // Set before GoTo, which asks for the path at once. The path becomes (0,0), (0,40), (40,40),
    // (40,80), and index 1 skips the start, where the unit already stands.
    world.scene.via = {{0, 40}, {40, 40}};
    unit->GoTo(40, 80);
    EXPECT_EQ(unit->pathIndex, 1);
    EXPECT_EQ(unit->waypoint, Vector3(0, 0, 40));
    EXPECT_EQ(unit->destination, Vector3(40, 0, 80));
    world.Run(20);
    EXPECT_EQ(unit->OrderState(), IGAME::OrderIdle);
    EXPECT_LT(std::hypot(unit->GetPos().x - 40, unit->GetPos().z - 80), 12.0f);
    // Shows that the unit went on past the first corner instead of cutting straight to the goal.
    EXPECT_GE(unit->pathIndex, 2);
}

TEST_F(TankMovementTest, TurnsInPlaceBeforeDrivingWhenFarOffCourse) {
    struct Case {
        float offDegrees;
        bool drives;
    } cases[] = {{30, true}, {44, true}, {46, false}, {100, false}, {-100, false}, {180, false}};
    for (const Case& c : cases) {
        UnitWorld w{kTanksIni, kProjectilesIni};
        Tank* unit = w.AddUnit(kTank, 1, 0, 0);
        // Headings are measured from +z toward +x, hence sine for x and cosine for z.
        float a = c.offDegrees * kPi / 180;
        unit->GoTo(std::sin(a) * 100, std::cos(a) * 100);
        w.Step(0.01f);
        // The limit is 45 degrees. At a quarter turn a second, one step of 0.01 s turns 0.9
        // degrees, so the case of 46 is still beyond it afterwards.
        EXPECT_EQ(unit->speed != 0, c.drives) << c.offDegrees;
        // The wanted rate is 16 times the angle, capped at a quarter turn a second. The cap is
        // reached at about 5.6 degrees, so all these cases sit on it.
        EXPECT_NEAR(std::fabs(unit->turnRate), std::min(16 * std::fabs(a), kPi / 2), 1e-3)
            << c.offDegrees;
    }
    // A unit 100 degrees off turns until it is within 45 degrees, then drives.
    Tank* unit = world.AddUnit(kTank, 1, 0, 0);
    float a = 100 * kPi / 180;
    unit->GoTo(std::sin(a) * 100, std::cos(a) * 100);
    int turning = 0;
    // The count of 200 keeps a unit that never drives from hanging the test. From 100 to 45
    // degrees at 90 a second takes about 18 steps, hence the check for more than 10.
    while (world.units[0]->speed == 0 && turning < 200) {
        world.Step(1.0f / 30);
        ++turning;
    }
    EXPECT_LE(std::fabs(IGAME::NearestTurn(a - unit->heading)), kPi / 4 + 1e-4);
    EXPECT_GT(turning, 10);
}

TEST_F(TankMovementTest, TurnRateKeepsTheTypesLimit) {
    Tank* unit = world.AddUnit(kSlowTurn, 1, 0, 0);
    unit->GoTo(-100, -1);
    for (int i = 0; i < 30; ++i) {
        world.Step(1.0f / 30);
        EXPECT_LE(std::fabs(unit->turnRate), 0.5f);
    }
    // The goal is some 90 degrees to the left, and one second at 0.5 turns only about 29, so the
    // unit is still turning at its limit.
    EXPECT_NEAR(std::fabs(unit->turnRate), 0.5f, 1e-6);

    // A negative limit from the data is applied as two plain bounds.
    UnitWorld w{std::string(kTanksIni) +
                    "[odd]\nID=23\nModel=o.x\nSize=5\nHitPoints=10\n"
                    "MaxTurnSpeed=-1\nCanShoot=false\n",
                kProjectilesIni};
    Tank* odd = w.AddUnit(23, 1, 0, 0);
    odd->GoTo(100, 1);
    w.Step(0.01f);
    // The goal is to the right, so the wanted rate is positive. Being above the upper bound of -1
    // it comes out as -1, and the unit turns away from its goal. std::clamp must not be used for
    // this, as its result is undefined with crossed bounds.
    EXPECT_EQ(odd->turnRate, -1.0f);
}

// One contact between two units on the x axis: the distance at the start, the distance expected
// after one update, and the x where the other unit should end.
struct PushCase {
    int other;
    float gap;
    float apart;
    float otherX;
};

TEST_F(TankMovementTest, CollisionsPushUnitsApart) {
    PushCase cases[] = {
        {kTank, 4, 10, 7},     // both give way by 3
        {kBuilding, 4, 7, 4},  // only the mover gives way
        {kTank, 6, 6, 6},      // beyond the mover's own size: no contact
        {kPlane, 4, 6.5f, 4},  // an airplane is never pushed
    };
    // Each side gives way by half the overlap. Two units of size 5 at distance 4 overlap by 6: the
    // mover goes to -3 and the other to 7, which is 10 apart. A building stays at 4, leaving 7. A
    // plane of size 4 overlaps by 5, so the mover backs off 2.5 and ends 6.5 away.
    for (const PushCase& c : cases) {
        UnitWorld w{kTanksIni, kProjectilesIni};
        Tank* mover = w.AddUnit(kNoAi, 1, 0, 0, kPi / 2);
        Tank* other = w.AddUnit(c.other, 1, c.gap, 0);
        mover->speed = 1e-3f;  // barely moving: the push is the whole motion
        // Only the mover is updated. A full Step would also update the other unit, which could
        // then push in its turn and spoil the numbers.
        mover->Physics(w.frame);
        EXPECT_NEAR(other->GetPos().x - mover->GetPos().x, c.apart, 1e-2)
            << c.other << " " << c.gap;
        EXPECT_NEAR(other->GetPos().x, c.otherX, 1e-2) << c.other << " " << c.gap;
    }
}

TEST_F(TankMovementTest, DrivingIntoTreesTopplesThem) {
    TestTree tree({0, 0, 3});
    world.grid.Add(&tree);
    Tank* unit = world.AddUnit(kNoAi, 1, 0, 0);
    unit->speed = 6;
    world.Step(0.1f);
    ASSERT_EQ(tree.toppled.size(), 1u);
    // The tree receives the velocity of the unit: speed 6 along +z for heading 0, not the 0.6
    // covered in the step.
    EXPECT_NEAR(tree.toppled[0].z, 6, 1e-5);
    EXPECT_NEAR(tree.toppled[0].x, 0, 1e-5);
    // The world belongs to the fixture and outlives this local tree, so the grid must not keep its
    // address.
    world.grid.Remove(&tree);
}

TEST_F(TankMovementTest, HeightsForShipsAirplanesAndGroundUnits) {
    // Set before the units are added, because AddUnit reads the ground height. The units stand 100
    // apart so that they do not push each other.
    world.scene.height = [](float, float) { return 5.0f; };
    Tank* ship = world.AddUnit(kShip, 1, 0, 0);
    Tank* plane = world.AddUnit(kPlane, 1, 100, 0);
    Tank* tank = world.AddUnit(kNoAi, 1, 200, 0);
    ship->GoTo(0, 100);
    tank->speed = 1;
    world.Run(1);
    // Ships keep a fixed height whatever the ground below them; the other two stand on the ground
    // at 5.
    EXPECT_EQ(ship->GetPos().y, -19.0f);
    EXPECT_TRUE(world.scene.lastPathWater);
    EXPECT_EQ(plane->GetPos().y, 5.0f);
    EXPECT_EQ(tank->GetPos().y, 5.0f);
}

TEST_F(TankMovementTest, BiestUnitsDriveBackHome) {
    Tank* unit = world.AddUnit(kSlowTurn, IGAME::SideBiest, 0, 0);
    // Moves the hull without an order, so home stays at the spawn point, 20 away. Half of that
    // gives the speed of 10 checked below.
    unit->hull.position = {0, 0, -20};
    world.Step(0.01f);
    EXPECT_FLOAT_EQ(unit->speed, 10.0f);
    world.Run(10);
    EXPECT_LE(I3D::Length(unit->home - unit->GetPos()), 12.0f);
    EXPECT_EQ(unit->speed, 0);

    Tank* other = world.AddUnit(kSlowTurn, IGAME::SideIsrael, 100, 0);
    other->hull.position = {100, 0, -20};
    world.Step(0.01f);
    // The same displacement on another side causes no drive home.
    EXPECT_EQ(other->speed, 0);
}

TEST_F(TankMovementTest, SpawnedGoToMakesTheDestinationHome) {
    IGAME::SpawnRequest r;
    r.kind = IGAME::SpawnUnit;
    r.type = kSlowTurn;
    r.owner = IGAME::SideBiest;
    r.order = IGAME::SpawnOrderGoTo;
    r.targetX = 100;
    r.targetZ = 50;
    world.ISpawn(r);
    // The height of home comes from the scene, which is flat at 0 here.
    EXPECT_EQ(world.units.back()->home, Vector3(100, 0, 50));
    EXPECT_EQ(world.units.back()->OrderState(), IGAME::OrderPath);
}

TEST_F(TankMovementTest, TrackMarksAndDustFollowTheDistanceDriven) {
    Tank* unit = world.AddUnit(kDusty, 1, 0, 0);
    unit->speed = 10;
    unit->GoTo(0, 1000);
    // 100 steps of 0.3 units: a pair of tracks every third step (0.9 >= 0.7)
    // and a pair of dust puffs every seventh (2.1 >= 2).
    for (int i = 0; i < 100; ++i) world.Step(0.01f);
    // 99 of the 100 steps make up 33 pairs of tracks, and 98 make up 14 pairs of dust puffs. The
    // distance left over yields nothing.
    EXPECT_EQ(world.scene.marks.size(), 2u * 33);
    for (const GroundMark& m : world.scene.marks) {
        EXPECT_EQ(m.amount, 16);
        EXPECT_EQ(m.radius, 0);
        // Half the hull size of 5.
        EXPECT_NEAR(std::fabs(m.x), 2.5f, 1e-4);  // left and right of the hull
    }
    auto dust = world.EffectsOf(21);
    EXPECT_EQ(dust.size(), 2u * 14);

    // Track marks need no dust flag; dust does.
    UnitWorld w{kTanksIni, kProjectilesIni};
    Tank* plain = w.AddUnit(kSlowTurn, 1, 0, 0);
    plain->GoTo(0, 1000);
    w.Run(1.0f, 0.01f);
    EXPECT_FALSE(w.scene.marks.empty());
    EXPECT_TRUE(w.effects.empty());
}

TEST_F(TankMovementTest, AttackerWithPoorAccuracyClosesIn) {
    Tank* a = world.AddUnit(kTank, 1, 0, 0);
    Tank* b = world.AddUnit(kBuilding, 2, 0, 50);
    a->Attack(b);
    world.Step(0.01f);
    // The target is 50 away and the range is 100.
    EXPECT_EQ(a->speed, 0);  // in range: stands and fires
    // About 0.17. With accuracy this low the unit drives on although the target is already in
    // range.
    a->accuracy = std::pow(0.8f, 8);
    world.Step(0.01f);
    EXPECT_GT(a->speed, 0);
    float before = a->GetPos().z;
    world.Run(0.5f);
    EXPECT_GT(a->GetPos().z, before);
}

TEST_F(TankMovementTest, FailuresInsideTheUpdateNameTheSection) {
    struct Case {
        bool text;
        const char* expected;
    } cases[] = {{false, "exception in Tank::Physics#2"}, {true, "Terrain: gone"}};
    for (const Case& c : cases) {
        UnitWorld w{kTanksIni, kProjectilesIni};
        Tank* unit = w.AddUnit(kNoAi, 1, 0, 0);
        unit->speed = 5;
        bool text = c.text;
        // Replaced only after AddUnit, which reads the height itself and would throw outside the
        // update. The flag is copied into the lambda, and the return type is spelled out because
        // no path returns a value.
        w.scene.height = [text](float, float) -> float {
            if (text) throw IEX::TextException("Terrain: gone");
            throw std::runtime_error("gone");
        };
        try {
            unit->Physics(w.frame);
            ADD_FAILURE() << "no failure";
        } catch (const IEX::TextException& e) {
            // A standard exception is replaced by the name of the section it came from, while a
            // TextException keeps its own text.
            EXPECT_STREQ(e.Text(), c.expected);
        }
    }
}

class AirplaneTest : public TankMovementTest {
  protected:
    // Starts a plane 400 to the left of the origin and 30 up, facing +x, and sends it to a field
    // on the x axis. It goes through ISpawn, so the plane's own request is recorded as well.
    IGAME::Tank* Launch(int type, float fieldX) {
        IGAME::SpawnRequest r;
        r.kind = IGAME::SpawnUnit;
        r.type = type;
        r.owner = 2;
        r.order = IGAME::SpawnOrderFlyTo;
        r.position = {-400, 30, 0};
        r.heading = kPi / 2;
        r.targetX = fieldX;
        r.targetZ = 0;
        world.ISpawn(r);
        return world.units.back().get();
    }
};

TEST_F(AirplaneTest, ApproachCircuitDropAndDeparture) {
    Tank* plane = Launch(kPlane, 0);
    EXPECT_EQ(plane->OrderState(), IGAME::OrderApproach);
    float highest = 0;
    int steps = 0;
    // The step count stops a plane that never lands from hanging the test. It runs on into the
    // second loop, so the 30000 there covers both phases.
    while (plane->OrderState() == IGAME::OrderApproach && steps++ < 3000) {
        world.Step(1.0f / 30);
        highest = std::max(highest, plane->GetPos().y);
        EXPECT_GE(plane->speed, 20.0f);
    }
    ASSERT_EQ(plane->OrderState(), IGAME::OrderCircuit);
    EXPECT_EQ(highest, 30.0f);  // the glide path starts 30 above the field
    std::vector<int> stepsSeen;
    while (plane->OrderState() == IGAME::OrderCircuit && steps++ < 30000) {
        // Noted only when it changes, so the list shows the order of the circuit's legs, and a
        // skipped or repeated leg would fail the comparison.
        if (stepsSeen.empty() || stepsSeen.back() != plane->pathIndex)
            stepsSeen.push_back(plane->pathIndex);
        world.Step(1.0f / 30);
    }
    EXPECT_EQ(stepsSeen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(plane->OrderState(), IGAME::OrderDeparture);
    EXPECT_FLOAT_EQ(plane->heading, -kPi / 2);

    // The drop: a type-0 unit beside the plane, sent 60 on in x and z.
    ASSERT_EQ(world.Count(IGAME::SpawnUnit), 2);
    for (const auto& r : world.requests) {
        // Passes over the plane's own request, which carries the fly order.
        if (r.kind != IGAME::SpawnUnit || r.order != IGAME::SpawnOrderGoTo) continue;
        EXPECT_EQ(r.type, 0);
        EXPECT_EQ(r.owner, 2);
        EXPECT_FLOAT_EQ(r.heading, kPi / 2);
        EXPECT_FLOAT_EQ(r.targetX - r.position.x, 52);
        EXPECT_FLOAT_EQ(r.targetZ - r.position.z, 60);
    }
    float x = plane->GetPos().x;
    world.Run(2);
    EXPECT_LT(plane->GetPos().x, x);  // flies off toward -x
}

TEST_F(AirplaneTest, APlaneThatCannotTurnKeepsFiniteWaypoints) {
    Tank* plane = Launch(kStiffPlane, -300);
    world.Run(60);
    // With a turn limit of zero, a turning radius worked out as speed over turn rate would be
    // infinite, and this would spread into waypoints and position. The field is only 100 ahead, so
    // a minute leaves time beyond the approach.
    EXPECT_TRUE(std::isfinite(plane->waypoint.z));
    EXPECT_TRUE(std::isfinite(plane->GetPos().x));
}

TEST_F(AirplaneTest, TouchdownLeavesTracks) {
    Tank* plane = Launch(kPlane, 0);
    while (plane->OrderState() == IGAME::OrderApproach) world.Step(1.0f / 60);
    EXPECT_FALSE(world.scene.marks.empty());
    // Effect 22 is the DustPFX of the plane's type; its record has no Dust flag, so touchdown dust
    // does not depend on one.
    EXPECT_FALSE(world.EffectsOf(22).empty());
}

TEST(UnitMatrices, FlatGroundIsAPlainTurnAndSlopesTiltTheHull) {
    Vector3 up(0, 1, 0);
    I3D::Matrix4 flat = IGAME::OrientOnGround({1, 2, 3}, 0.7f, up);
    // Row-vector order: the turn comes first and then the shift, so the position itself is not
    // rotated.
    I3D::Matrix4 plain = I3D::Matrix4::RotationY(0.7f) * I3D::Matrix4::Translation(1, 2, 3);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(flat.m[i][j], plain.m[i][j], 1e-6);

    for (float h : {0.0f, 1.0f, -2.5f}) {
        Vector3 n = I3D::Normalize({0.3f, 1, -0.2f});
        I3D::Matrix4 m = IGAME::OrientOnGround({}, h, n);
        Vector3 hullUp = I3D::TransformNormal({0, 1, 0}, m);
        // Both vectors have length 1, so a product of 1 means that the hull's up is the ground
        // normal, whatever the heading.
        EXPECT_NEAR(I3D::Dot(hullUp, n), 1, 1e-5) << h;
    }
}

TEST(UnitMatrices, GunTurnsAboutItsPivots) {
    IGAME::UnitPivots pivots;
    pivots.turretTurn = {1, 0, 0};
    // Position, heading and pitch are zero and the ground is flat, which leaves the turret's
    // quarter turn about x = 1 as the only motion.
    I3D::Matrix4 gun = IGAME::GunMatrix(pivots, {}, 0, {0, 1, 0}, kPi / 2, 0);
    // The pivot itself stays where it is.
    Vector3 p = I3D::TransformCoord({1, 0, 0}, gun);
    EXPECT_NEAR(p.x, 1, 1e-6);
    EXPECT_NEAR(p.z, 0, 1e-6);
    Vector3 forward = I3D::TransformNormal({0, 0, 1}, gun);
    EXPECT_NEAR(forward.x, 1, 1e-6);  // a quarter turn faces +x
}

TEST(UnitMatrices, NearestTurnAndHeading) {
    struct Case {
        float in, out;
    } cases[] = {
        {0.5f, 0.5f}, {4.0f, 4.0f - 2 * kPi}, {-4.0f, -4.0f + 2 * kPi}, {13.0f, 13.0f - 4 * kPi}};
    // 13 needs two whole turns taken off: 13 - 12.566 = 0.434.
    for (const Case& c : cases) EXPECT_NEAR(IGAME::NearestTurn(c.in), c.out, 1e-5) << c.in;
    EXPECT_FLOAT_EQ(IGAME::HeadingOf(1, 0), kPi / 2);
    EXPECT_FLOAT_EQ(IGAME::HeadingOf(-1, 0), -kPi / 2);
    // Straight back gives plus pi, not minus pi.
    EXPECT_FLOAT_EQ(IGAME::HeadingOf(0, -1), kPi);
    EXPECT_FLOAT_EQ(IGAME::HeadingOf(1, 1), kPi / 4);
}

// A kept matrix is the builder's for the inputs of the look-up, pivots
// included: a unit whose type changed its pivots, and changed them back,
// with heading, ground and aim as they were, gets the builder's matrices
// for the pivots it has now.
TEST(UnitMatrices, PoseCacheGivesTheBuildersMatricesForThePivotsOfTheLookUp) {
    IGAME::UnitPivots a, b;
    a.turn = {0.5f, 0, 1};
    a.turretPitch = {0, 1.5f, 0.25f};
    b = a;
    b.pitchRoll = {0, 0.5f, -1};
    b.turretTurn = {0.25f, 0, 0};
    // The order matters: a first look-up, a repeat, other pivots with the same angles, the first
    // pivots again, a new heading, then new pivots and turret angle together, and a last repeat. A
    // cache that compared angles alone would fail at the third case.
    struct Case {
        const IGAME::UnitPivots* pivots;
        float heading, turret, pitch;
    } cases[] = {{&a, 0.3f, 0.1f, 0.05f}, {&a, 0.3f, 0.1f, 0.05f}, {&b, 0.3f, 0.1f, 0.05f},
                 {&a, 0.3f, 0.1f, 0.05f}, {&a, 0.4f, 0.1f, 0.05f}, {&b, 0.4f, 0.2f, 0.05f},
                 {&b, 0.4f, 0.2f, 0.05f}};
    const Vector3 position(10, 2, -4), normal = I3D::Normalize(Vector3(0.1f, 1, -0.2f));
    auto same = [](const I3D::Matrix4& x, const I3D::Matrix4& y) {
        // Compares bits, not values within a tolerance, so a kept matrix must be exactly what the
        // builder returns.
        return std::memcmp(&x, &y, sizeof x) == 0;
    };
    // One cache serves all the cases; with a new one for each there would be no old matrix to hand
    // out by mistake.
    IGAME::UnitPoseCache cache;
    int i = 0;
    for (const Case& c : cases) {
        const IGAME::UnitPivots& p = *c.pivots;
        I3D::Matrix4 gun = IGAME::GunMatrix(p, position, c.heading, normal, c.turret, c.pitch);
        // The same gun with a position of zero, as the reference for GunAtOrigin.
        I3D::Matrix4 gunAtOrigin = IGAME::GunMatrix(p, {}, c.heading, normal, c.turret, c.pitch);
        EXPECT_TRUE(same(cache.Gun(p, position, c.heading, normal, c.turret, c.pitch), gun)) << i;
        EXPECT_TRUE(same(cache.Hull(p, position, c.heading, normal),
                         IGAME::HullMatrix(p, position, c.heading, normal)))
            << i;
        EXPECT_TRUE(same(cache.GunAtOrigin(p, c.heading, normal, c.turret, c.pitch), gunAtOrigin))
            << i;
        ++i;
    }
}

// The candidate search over every k, which the quick answer near zero must
// match to the bit: at its edge, just past it, at the half turns, for -0.
TEST(UnitMatrices, NearestTurnGivesTheBitsOfTheFullSearch) {
    auto search = [](float angle) {
        constexpr float kTwoPi = 2 * kPi;
        float best = angle - 2 * kTwoPi;
        for (int k = -1; k <= 2; ++k) {
            float candidate = angle + float(k) * kTwoPi;
            // The strict comparison lets the earlier candidate win a tie, so both pi and -pi give
            // -pi. For an input of -0 the sum with k = 0 is +0, and the quick answer has to return
            // that too.
            if (std::fabs(candidate) < std::fabs(best)) best = candidate;
        }
        return best;
    };
    std::vector<float> angles = {0.0f, -0.0f, 1e-40f, -1e-40f, kPi, -kPi, 2 * kPi, -2 * kPi};
    // Walks outward from 3 and -3 one representable float at a time, some forty on each side, to
    // hit the exact place where the quick answer gives way to the search.
    for (float edge : {3.0f, -3.0f})
        for (float a = edge, b = edge; std::fabs(a - edge) < 1e-5f;
             a = std::nextafter(a, 0.0f), b = std::nextafter(b, 2 * edge)) {
            angles.push_back(a);
            angles.push_back(b);
        }
    // Two turns either way bring angles up to 5 pi, about 15.7, within a half turn, so this range
    // stays inside what the search can reduce.
    for (float a = -15.0f; a <= 15.0f; a += 0.0137f) angles.push_back(a);
    for (float a : angles) {
        float fast = IGAME::NearestTurn(a), slow = search(a);
        // Compared as bytes because == would take -0 and +0 for equal.
        EXPECT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0) << a;
    }
}

}  // namespace
}  // namespace korvex_test
