/*
 * Checks how a world grows its forest from regions and a seed, clears trees off airfields and
 * ways, and lets a hit tree fall. The growth tests create whole missions and read back the tree
 * list. Most of the others start from a region under water, which grows nothing, so only trees
 * planted by hand are counted.
 */
#include "game/world/tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "tests/game/world/support/world_fixture.h"

namespace {

using I3D::Vector3;
using IGAME::Tree;
using korvex_test::WorldFixture;

// A world built from terrain regions alone, no airfield or way.
void CreateWithRegion(WorldFixture& w, int regionType, int seed = 3) {
    // Two triangles share the diagonal from (-1100, -1100) to (1100, 1100) and form a square
    // reaching past the field's edge at 1024. The second one reuses the first corner still held in
    // r.
    IGAME::WorldDesc desc;
    IGAME::MissionTerrainDsc r;
    r.id = regionType;
    r.pos1X = -1100, r.pos1Z = -1100, r.pos2X = 1100, r.pos2Z = -1100, r.pos3X = 1100,
    r.pos3Z = 1100;
    desc.terrainDescs.Append(r);
    r.pos2X = 1100, r.pos2Z = 1100, r.pos3X = -1100, r.pos3Z = 1100;
    desc.terrainDescs.Append(r);
    desc.seed = seed;
    w.world->Create(desc);
}

using TreeKey = std::tuple<float, float, int, float>;
// Keeps list order and exact floats, so two forests are equal only if the same trees grew in the
// same order.
std::vector<TreeKey> Forest(const IGAME::World& world) {
    std::vector<TreeKey> keys;
    for (const Tree* t : world.Trees())
        keys.emplace_back(t->Position().x, t->Position().z, t->TreeKind(), t->Heading());
    return keys;
}

TEST(Forest, TheSameSeedGrowsTheSameForest) {
    WorldFixture a, b;
    a.CreateMission(11);
    b.CreateMission(11);
    EXPECT_GT(a.world->Trees().Count(), 100);
    EXPECT_EQ(Forest(*a.world), Forest(*b.world));
    b.CreateMission(12);
    EXPECT_NE(Forest(*a.world), Forest(*b.world));
}

TEST(Forest, GrowsOnlyOnLandAndEverywhereWhereDensityIsOne) {
    WorldFixture w;
    CreateWithRegion(w, 5);  // all under water
    EXPECT_EQ(w.world->Trees().Count(), 0);
    CreateWithRegion(w, 2);  // density 1
    EXPECT_EQ(w.world->Trees().Count(), 512);
    for (const Tree* t : w.world->Trees()) {
        EXPECT_GE(t->Position().x, -1024.0f);
        // Positions go in steps of 1/8, so the last one before the edge at 1024 is 1023.875.
        EXPECT_LE(t->Position().x, 1024.0f - 0.125f);
        EXPECT_EQ(std::fmod(t->Position().x * 8, 1.0f), 0.0f) << "a grid of 0.125";
        EXPECT_TRUE(t->IsRegistered());
    }
}

TEST(Forest, AirfieldsAndWaysAreCleared) {
    WorldFixture w;
    w.CreateMission(5);
    for (const Tree* t : w.world->Trees()) {
        const Vector3& p = t->Position();
        EXPECT_FALSE(p.x > 300 - 128 && p.x < 300 + 128 && p.z > -300 - 32 && p.z < -300 + 32)
            << "tree on the airfield at " << p.x << ", " << p.z;
        EXPECT_FALSE(p.x > -708 && p.x < 708 && p.z > -658 && p.z < -642) << "tree on the way";
    }
}

struct ClearCase {
    const char* what;
    float x1, z1, x2, z2;
    std::vector<I3D::Vector2> removed, kept;
};

TEST(Forest, WaysClearSquaresEveryFiveUnits) {
    // Squares reach 8 units from centres set every 5 units from the start, and the end gets none
    // of its own. At length 12 the centres are 0, 5 and 10, so clearing stops at x = 18: 17.9
    // goes, 18.1 stays. A zero or NaN length clears nothing.
    const ClearCase cases[] = {
        {"length 0", 0, 0, 0, 0, {}, {{0, 0}}},
        {"length 12", 0, 0, 12, 0, {{1, 1}, {12, 0}, {17.9f, 0}}, {{18.1f, 0}, {0, 8.5f}}},
        {"square edges are kept", 0, 0, 1, 0, {}, {{8, 0}, {-8, 0}, {0, 8}}},
        {"not finite", 0, 0, NAN, 0, {}, {{0, 0}}},
        {"huge", -1e6f, 0, 1e6f, 0, {{500, 0}}, {{500, 9}}},
    };
    for (const ClearCase& c : cases) {
        WorldFixture w;
        CreateWithRegion(w, 5);
        for (const auto& p : c.removed) w.world->PlantTree(p.x, p.y);
        for (const auto& p : c.kept) w.world->PlantTree(p.x, p.y);
        IGAME::MissionWay way;
        way.pos1X = c.x1, way.pos1Z = c.z1, way.pos2X = c.x2, way.pos2Z = c.z2;
        w.world->RemoveTreesAlongWay(way);
        EXPECT_EQ(w.world->Trees().Count(), int(c.kept.size())) << c.what;
    }
}

TEST(Forest, RemovingARectangleKeepsTreesOnItsEdge) {
    WorldFixture w;
    CreateWithRegion(w, 5);
    for (float x : {300.0f + 128, 300.0f - 128, 300.0f, 427.9f}) w.world->PlantTree(x, 0);
    w.world->RemoveTreesInRect(300 - 128, -32, 300 + 128, 32);
    ASSERT_EQ(w.world->Trees().Count(), 2);
    for (const Tree* t : w.world->Trees()) EXPECT_EQ(std::fabs(t->Position().x - 300), 128);
}

struct ToppleCase {
    Vector3 velocity;
    float direction;
    float speed;
};

TEST(TreeFall, FallsAlongTheUnitsTravelAtItsSpeed) {
    // The speed is the length of the whole velocity divided by 8, vertical part included, but at
    // least 0.5: (-3, 4, 0) has length 5 and gives 0.625, while (1, 0, -1) would give 0.18 and is
    // raised to 0.5.
    const ToppleCase cases[] = {
        {{0, 0, 0}, 1.5707964f, 0.5f},
        {{0, 0, -40}, 3.1415927f, 5},
        {{8, 0, 8}, 0.7853982f, 1.4142135f},
        {{-3, 4, 0}, 1.5707964f, 0.625f},
        {{1, 0, -1}, 3.1415927f - 0.7853982f, 0.5f},
    };
    for (const ToppleCase& c : cases) {
        Tree tree;
        tree.Create({});
        tree.Topple(c.velocity);
        EXPECT_NEAR(tree.FallDirection(), c.direction, 1e-5f);
        EXPECT_NEAR(tree.FallSpeed(), c.speed, 1e-5f);
        tree.Topple({100, 0, 100});
        EXPECT_NEAR(tree.FallDirection(), c.direction, 1e-5f) << "a second push changes nothing";
    }
}

TEST(TreeFall, LiesFlatAfterPiSecondsAtHalfARadianPerSecond) {
    WorldFixture w;
    CreateWithRegion(w, 5);
    Tree* tree = w.world->PlantTree(10, 20);
    tree->Topple({0, 0, 0});
    IGAME::FrameContext frame;
    frame.dt = 0.1f;
    // Each step adds 0.05 radians, so 31 steps reach 1.55, just short of pi / 2 (about 1.571). The
    // 32nd would reach 1.6 and is cut to kLying.
    for (int i = 0; i < 31; ++i) tree->Update(frame);
    EXPECT_LT(tree->FallAngle(), Tree::kLying);
    tree->Update(frame);
    EXPECT_FLOAT_EQ(tree->FallAngle(), Tree::kLying);
    // Lying towards +x: its own up axis now points along +x.
    Vector3 top = I3D::TransformCoord({0, 1, 0}, tree->Model().world);
    EXPECT_NEAR(top.x - 10, 1, 1e-4f);
    EXPECT_NEAR(top.y - tree->Position().y, 0, 1e-4f);
    tree->Update(frame);
    EXPECT_FLOAT_EQ(tree->FallAngle(), Tree::kLying);
}

TEST(TreeFall, AUnitDrivingThroughTheForestKnocksTreesOver) {
    WorldFixture w;
    CreateWithRegion(w, 0);
    Tree* tree = w.world->PlantTree(0, 100);
    w.SpawnUnit(korvex_test::kRunnerType, 2, 0, 50, "jeep", IGAME::SpawnOrderGoTo, 0, 160);
    // The goal at z = 160 lies beyond the tree at z = 100, so the jeep has to pass it within 400
    // steps, 20 seconds of game time.
    for (int i = 0; i < 400 && !tree->IsFalling(); ++i) w.Step();
    ASSERT_TRUE(tree->IsFalling());
    EXPECT_NEAR(tree->FallDirection(), 0, 0.2f) << "falls the way the jeep drove (+z)";
}

}  // namespace
