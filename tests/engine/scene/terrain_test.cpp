/*
 * Builds terrains from triangular regions, ways and a seed, then checks the generated heights and
 * slope map and the queries that read them. Several tests compare against a second terrain made
 * with the same seed, so that a difference can come only from the records or calls under test.
 * Create has to seed the shared generator itself, because two builds must agree whatever was drawn
 * before. Smooth changes heights in place, so the tests that call it keep a copy or a twin to
 * compare with.
 */
#include "engine/scene/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/exceptions.h"
#include "engine/core/random.h"

namespace I3D {
namespace {

// The map runs from -1024 to 1024 on both axes. With 256 heights a cell is 2048 / 256 = 8 units
// wide, and with 64 slope tiles a tile is 32 units. The indices and coordinates expected below
// rest on these numbers.
constexpr float kSize = 2048;

Terrain MakeTerrain(const std::vector<TerrainRegion>& regions, const std::vector<TerrainWay>& ways,
                    int seed = 7) {
    Terrain t;
    t.Create(256, 256, 64, 64, kSize, ways.data(), int(ways.size()), regions.data(),
             int(regions.size()), seed);
    return t;
}

// A triangle covering the point (cx, cz) generously.
TerrainRegion BigTriangle(int type, float cx = 0, float cz = 0, float r = 300) {
    // The right angle lies at (cx - r, cz - r) and the long side on x + z = cx + cz + r, which
    // makes (cx, cz) the centroid. For r = 300 at the origin the corners are (-300, -300), (600,
    // -300) and (-300, 600).
    return TerrainRegion{type, cx - r, cz - r, cx + 2 * r, cz - r, cx - r, cz + 2 * r};
}

TEST(TerrainTest, NoRecordsStillGivesNoise) {
    Terrain t = MakeTerrain({}, {});
    float lo = 1e9f, hi = -1e9f;
    for (float h : t.Heights()) lo = std::min(lo, h), hi = std::max(hi, h);
    EXPECT_LT(lo, -1.0f);
    EXPECT_GT(hi, 1.0f);
    // Roughness 0.12 times octave sums of at most 64 * (1 + 0.5 + ...) < 128.
    EXPECT_LT(hi, 0.12f * 128);
    EXPECT_GT(lo, -0.12f * 128);
}

TEST(TerrainTest, SameSeedAndRecordsGiveIdenticalHeights) {
    std::vector<TerrainRegion> regions = {BigTriangle(1, 200, 100), BigTriangle(3, -500, -400)};
    std::vector<TerrainWay> ways = {{1, -800, -800, 700, 600}};
    Terrain a = MakeTerrain(regions, ways, 1234);
    SeedRandom(99);  // whatever came before must not matter
    Terrain b = MakeTerrain(regions, ways, 1234);
    ASSERT_EQ(a.Heights().size(), b.Heights().size());
    // Comparing bytes is stricter than comparing floats, since it also tells 0 from -0.
    EXPECT_EQ(
        0, std::memcmp(a.Heights().data(), b.Heights().data(), a.Heights().size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(a.SlopeMap().data(), b.SlopeMap().data(),
                             a.SlopeMap().size() * sizeof(float)));
    // A neighbouring seed must change the heights, or the equality above would also hold for a
    // generator that ignores its seed.
    Terrain c = MakeTerrain(regions, ways, 1235);
    EXPECT_NE(
        0, std::memcmp(a.Heights().data(), c.Heights().data(), a.Heights().size() * sizeof(float)));
}

TEST(TerrainTest, GenerationLeavesTheSharedGeneratorAfterFiveLattices) {
    MakeTerrain({}, {}, 42);
    RandomGenerator expected(42);
    // One draw for each lattice point: 256 + 1024 + 4096 + 16384 + 65536 = 87296. A draw more or
    // less in Create shifts the state and with it whatever uses the shared generator next.
    int draws = 16 * 16 + 32 * 32 + 64 * 64 + 128 * 128 + 256 * 256;
    for (int i = 0; i < draws; ++i) expected.Next();
    EXPECT_EQ(expected.State(), SharedRandom().State());
}

TEST(TerrainTest, UnknownRegionTypesChangeNothing) {
    Terrain plain = MakeTerrain({}, {});
    for (int type : {7, -1}) {
        Terrain t = MakeTerrain({BigTriangle(type)}, {});
        EXPECT_EQ(plain.Heights(), t.Heights()) << type;
        EXPECT_EQ(plain.SlopeMap(), t.SlopeMap()) << type;
    }
}

TEST(TerrainTest, RegionsRaiseAndMarkTheGround) {
    Terrain t = MakeTerrain({BigTriangle(1, 0, 0, 300)}, {});
    // The noise (roughness 0.5) averages out over the region's middle.
    float sum = 0;
    int n = 0;
    // The samples run from -150 to 146 in steps of one cell. The outermost one, (146, 146), has x
    // + z = 292, still below the 300 of the long side, so the whole average is taken inside the
    // region.
    for (float x = -150; x <= 150; x += 8)
        for (float z = -150; z <= 150; z += 8) sum += t.GetHeight(x, z), ++n;
    EXPECT_NEAR(sum / n, 25.0f, 10.0f);
    EXPECT_EQ(t.GetSlope(0, 0), -1.0f);
    EXPECT_FLOAT_EQ(t.GetGroundCost(0, 0), 0.04f);
    EXPECT_TRUE(t.InRegion(0, 0));
    EXPECT_FALSE(t.InRegion(-900, 900));
    EXPECT_FLOAT_EQ(t.GetTreeDensity(0, 0), 0.0f);
}

TEST(TerrainTest, DegenerateRegionFillsNothingAndContainsNothing) {
    // The three corners lie on the line x = z, so the area is zero. The queried point (0, 0) is
    // itself a corner and still counts as outside, unlike a corner of a proper triangle.
    TerrainRegion line{1, -500, -500, 0, 0, 500, 500};
    Terrain plain = MakeTerrain({}, {});
    Terrain t = MakeTerrain({line}, {});
    EXPECT_EQ(plain.Heights(), t.Heights());
    EXPECT_FALSE(t.InRegion(0, 0));
    EXPECT_FALSE(RegionContains(line, 0, 0));
}

TEST(TerrainTest, TriangleEdgesCountAsInside) {
    TerrainRegion r{0, 0, 0, 10, 0, 0, 10};
    EXPECT_TRUE(RegionContains(r, 0, 0));
    EXPECT_TRUE(RegionContains(r, 5, 5));
    EXPECT_TRUE(RegionContains(r, 5, 0));
    // The long side is x + z = 10: (5, 5) lies on it and counts as inside, while 5.1 + 5.1 = 10.2
    // is already beyond.
    EXPECT_FALSE(RegionContains(r, 5.1f, 5.1f));
    EXPECT_FALSE(RegionContains(r, -0.1f, 1));
}

TEST(TerrainTest, Type3FactorIsZeroInsideAndOneNearTheEdge) {
    Terrain t = MakeTerrain({BigTriangle(3, 0, 0, 300)}, {});
    EXPECT_EQ(t.GetType3Factor(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(t.GetTreeDensity(0, 0), 0.0f);
    // Halfway into the first tile outside the region, the sample mixes -2 with a slope.
    EXPECT_EQ(t.GetType3Factor(-300 - 16, 0), 1.0f);
}

TEST(TerrainTest, HeightAtTheFarBorderUsesTheSecondToLastColumn) {
    Terrain t = MakeTerrain({}, {});
    const auto& h = t.Heights();
    int z = 100;
    // Row 100 lies at (0.390625 - 0.5) * 2048 = -224. Division by 256 is exact in binary, so the
    // query hits the grid point itself and the heights can be compared without a tolerance.
    float worldZ = (z / 256.0f - 0.5f) * kSize;
    EXPECT_EQ(t.GetHeight(1024, worldZ), h[size_t(z) * 256 + 254]);
    EXPECT_EQ(t.GetHeight(5000, worldZ), h[size_t(z) * 256 + 254]);
    EXPECT_EQ(t.GetHeight(-5000, worldZ), h[size_t(z) * 256 + 0]);
    // Cell (i, j) sits at ((i/W - 0.5) size, (j/H - 0.5) size).
    EXPECT_EQ(t.GetHeight((10 / 256.0f - 0.5f) * kSize, worldZ), h[size_t(z) * 256 + 10]);
}

TEST(TerrainTest, NonFiniteQueriesAreClampedNotUndefined) {
    Terrain t = MakeTerrain({}, {});
    float nan = std::numeric_limits<float>::quiet_NaN();
    float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isfinite(t.GetHeight(nan, nan)));
    EXPECT_TRUE(std::isfinite(t.GetHeight(inf, -inf)));
    EXPECT_TRUE(std::isfinite(t.GetSlope(nan, 3)));
    Vector3 n;
    t.GetNormal(n, nan, nan);
    EXPECT_FALSE(std::isnan(n.x));
    // These calls pass by returning. Converting a NaN or 1e30 to int is undefined in C++, so the
    // cell range has to be limited before any conversion.
    t.Smooth(nan, 0, 10);
    t.Smooth(0, 0, nan);
    t.Smooth(1e30f, 0, 1e30f);
}

TEST(TerrainTest, NormalPointsUpOnFlatGround) {
    Terrain t = MakeTerrain({BigTriangle(0, 0, 0, 400)}, {});
    Vector3 n;
    t.GetNormal(n, 0, 0);
    EXPECT_NEAR(Length(n), 1.0f, 1e-5f);
    // A y of 0.9 allows the noise to tilt the normal by up to about 26 degrees.
    EXPECT_GT(n.y, 0.9f);
}

TEST(TerrainTest, GroundCostTable) {
    // Under water: a lake floor region of type 5 (-60).
    Terrain lake = MakeTerrain({BigTriangle(5, 0, 0, 300)}, {});
    EXPECT_EQ(lake.GetGroundCost(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(lake.GetTreeDensity(0, 0), 0.0f);
}

TEST(TerrainTest, WaterTableMarksBlocksBelowTheWaterLevel) {
    Terrain t = MakeTerrain({BigTriangle(5, 0, 0, 200)}, {});
    // (0, 0) lies in block (4, 4); the far corner stays dry.
    EXPECT_TRUE(t.HasWater(4, 4));
    // Blocks are 2048 / 8 = 256 units wide, so the origin falls into block 1024 / 256 = 4 on both
    // axes. Valid indices run from 0 to 7; -1 and 8 must answer false instead of reading outside
    // the table.
    EXPECT_FALSE(t.HasWater(0, 7));
    EXPECT_FALSE(t.HasWater(-1, 0));
    EXPECT_FALSE(t.HasWater(8, 0));
    EXPECT_FALSE(t.HasWater(0, 8));
}

TEST(TerrainTest, FindPathIsStartAndGoal) {
    Terrain t = MakeTerrain({}, {});
    GrowableArray<Vector2> path;
    path.Append(Vector2{5, 5});
    for (bool water : {false, true}) {
        // The path still holds (5, 5) in the first round and the previous result in the second, so
        // a count of 2 shows that old points are dropped.
        t.FindPath(0, 0, 100, 50, path, water);
        ASSERT_EQ(path.Count(), 2);
        EXPECT_EQ(path[0].x, 0);
        EXPECT_EQ(path[0].y, 0);
        EXPECT_EQ(path[1].x, 100);
        EXPECT_EQ(path[1].y, 50);
    }
}

TEST(TerrainTest, SmoothAveragesAndSkipsCellsOutside) {
    Terrain t = MakeTerrain({}, {});
    Terrain before = t;
    // Radius 0 touches exactly one cell: (128, 128) for the world origin.
    t.Smooth(0, 0, 0);
    const auto& a = before.Heights();
    const auto& b = t.Heights();
    float sum = 0;
    // The average covers the 7 x 7 cells from 3 before to 3 after the centre, and 1 / 49 =
    // 0.020408163. The sum must come from the copy, as the centre in t has already been replaced.
    for (int j = 125; j <= 131; ++j)
        for (int i = 125; i <= 131; ++i) sum += a[size_t(j) * 256 + i];
    EXPECT_FLOAT_EQ(b[128 * 256 + 128], sum * 0.020408163f);
    int changed = 0;
    for (size_t k = 0; k < a.size(); ++k) changed += a[k] != b[k];
    EXPECT_EQ(changed, 1);
    // Far outside: nothing changes.
    Terrain c = before;
    c.Smooth(5000, 5000, 10);
    EXPECT_EQ(c.Heights(), before.Heights());
    // The corner cell is averaged with border copies.
    Terrain d = before;
    d.Smooth(-1024, -1024, 0);
    EXPECT_NE(d.Heights()[0], before.Heights()[0]);
}

TEST(TerrainTest, WaySmoothingVisitsEveryFiveUnits) {
    // A way of length 12 smooths at t = 0, 5 and 10: the same as three calls.
    TerrainWay way{0, 0, 0, 12, 0};
    Terrain withWay = MakeTerrain({}, {way});
    Terrain manual = MakeTerrain({}, {});
    EXPECT_NE(withWay.Heights(), manual.Heights());
    // The order matters: the 7 x 7 windows overlap, so a later call reads heights that an earlier
    // one has changed. The next step, t = 15, would pass the end at 12, and the end itself gets no
    // extra call.
    for (float x : {0.0f, 5.0f, 10.0f}) manual.Smooth(x, 0, 2);
    EXPECT_EQ(withWay.Heights(), manual.Heights());
}

TEST(TerrainTest, WaysClearTheSlopeMap) {
    TerrainWay way{1, -600, 0, 600, 0};
    Terrain t = MakeTerrain({BigTriangle(1, 0, 0, 300)}, {way});
    const auto& slope = t.SlopeMap();
    // Row 32 is z = 0. Tiles 14 to 50 start at x = -576 to 576, inside the way's ends at -600 and
    // 600. The way crosses the region, whose -1 marks must give way to 0.
    for (int i = 14; i <= 50; ++i) EXPECT_EQ(slope[32 * 64 + i], 0.0f) << i;
}

TEST(TerrainTest, RecordsWithUnusableCoordinatesAreLeftOut) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    // 3e9 is finite but larger than an int can hold, so a test for NaN and infinity alone would
    // let it through.
    std::vector<TerrainWay> ways = {{1, 0, 0, 3e9f, 0}, {1, nan, 0, 10, 0}};
    std::vector<TerrainRegion> regions = {{1, nan, 0, 1, 1, 0, 1}};
    Terrain t = MakeTerrain(regions, ways);
    EXPECT_EQ(t.Ways().Count(), 0);
    EXPECT_EQ(t.Regions().Count(), 0);
    EXPECT_EQ(t.Heights(), MakeTerrain({}, {}).Heights());
    // A long but usable way far outside the map finishes quickly and changes nothing.
    Terrain far = MakeTerrain({}, {{0, -1e6f, 1e6f, 1e6f, 1e6f}});
    EXPECT_EQ(far.Heights(), MakeTerrain({}, {}).Heights());
}

TEST(TerrainTest, InvalidGridIsRefused) {
    Terrain t;
    // The record counts are 0 in both calls, so only the grid width of 1 or the map size of 0 can
    // be the cause of the exception.
    EXPECT_THROW(t.Create(1, 256, 64, 64, kSize, nullptr, 0, nullptr, 0, 0), IEX::TextException);
    EXPECT_THROW(t.Create(256, 256, 64, 64, 0, nullptr, 0, nullptr, 0, 0), IEX::TextException);
}

}  // namespace
}  // namespace I3D
