#include "engine/scene/terrain_painter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/core/random.h"
#include "engine/scene/support/scene_fixtures.h"

namespace I3D {
namespace {

using testing::GroundSet;

struct WeightCase {
    float e;
    float expected[kGroundTextureCount];
};

TEST(TerrainPainterTest, GroundWeightsByHeight) {
    const WeightCase cases[] = {
        {-19, {0, 0, 1, 0, 0}},
        {0, {0, 0.45f, 0.55f, 0, 0}},
        {30, {0, 0.5333334f, 0, 0.475f, 0}},
        {-60, {1, 0, 0, 0, 0}},
    };
    for (const WeightCase& c : cases) {
        float w[kGroundTextureCount];
        GroundWeights(c.e, w);
        for (int i = 0; i < kGroundTextureCount; ++i)
            EXPECT_NEAR(w[i], c.expected[i], 1e-5f) << "e " << c.e << " texture " << i;
    }
}

TEST(TerrainPainterTest, EveryHeightHasSomeGround) {
    for (float e = -120; e <= 120; e += 0.25f) {
        float w[kGroundTextureCount];
        GroundWeights(e, w);
        float sum = 0;
        for (float v : w) sum += v;
        EXPECT_GT(sum, 0) << e;
    }
}

// A terrain flat at the given height (one big region), with the given ways.
Terrain FlatTerrain(int type, const std::vector<TerrainWay>& ways) {
    std::vector<TerrainRegion> regions = {{type, -5000, -5000, 5000, -5000, -5000, 5000},
                                          {type, 5000, 5000, 5000, -5000, -5000, 5000}};
    Terrain t;
    t.Create(256, 256, 64, 64, 2048, ways.data(), int(ways.size()), regions.data(),
             int(regions.size()), 3);
    return t;
}

constexpr uint32_t kDark = 0xFF202020u;

std::vector<uint32_t> Paint(const Terrain& t, float minX, float minZ, float maxX, float maxZ) {
    static GroundSet grounds(kDark);
    std::vector<uint32_t> image(kPatchTextureSize * kPatchTextureSize);
    PaintTerrainPatch(t, grounds.images, minX, minZ, maxX, maxZ, image.data());
    return image;
}

TEST(TerrainPainterTest, EachPatchStartsFromSeedZero) {
    Terrain t = FlatTerrain(4, {});
    SeedRandom(12345);
    auto first = Paint(t, 0, 0, 256, 256);
    RandomGenerator expected(0);
    for (int i = 0; i < 2 * 256 * 256; ++i) expected.Next();
    EXPECT_EQ(SharedRandom().State(), expected.State());
    auto again = Paint(t, 0, 0, 256, 256);
    EXPECT_EQ(first, again);
}

int Red(uint32_t c) {
    return int((c >> 16) & 0xFF);
}

// Texel (column, row) of world point (x, z) in the patch (0, 0)-(256, 256).
uint32_t TexelOf(const std::vector<uint32_t>& image, float x, float z) {
    int column = int(x), row = int(255 - z);
    return image[size_t(row) * 256 + column];
}

TEST(TerrainPainterTest, RoadsPaintGreyBodiesAndWhiteMarkings) {
    Terrain plain = FlatTerrain(5, {});
    auto ground = Paint(plain, 0, 0, 256, 256);
    for (uint32_t c : ground) ASSERT_LE(Red(c), 0x20);

    Terrain road = FlatTerrain(5, {{2, 20, 128, 236, 128}});
    auto image = Paint(road, 0, 0, 256, 256);
    // Solid white centre line at z = 128 in the middle of the road.
    // (Two passes at 35 % and 30 % white over grey 0x80.)
    EXPECT_GE(Red(TexelOf(image, 128, 128)), 0xA6);
    // The body between the lines is grey, with the road's alpha blended in.
    EXPECT_EQ(TexelOf(image, 128, 131) & 0x00FFFFFF, 0x808080u);
    // Dashed side lines at a quarter of the width: on for 10 texels, off for 20.
    int dashed = 0;
    for (int x = 20; x < 236; ++x) dashed += Red(TexelOf(image, float(x), 128 + 7)) >= 0xA6;
    EXPECT_GT(dashed, 40);
    EXPECT_LT(dashed, 120);
    // Far from the road the ground is untouched.
    EXPECT_EQ(TexelOf(image, 128, 30), TexelOf(ground, 128, 30));
}

TEST(TerrainPainterTest, ShortRoadHasNoCentreLine) {
    // Half-width 7 texels: a road shorter than 14 texels gets no marking.
    Terrain road = FlatTerrain(5, {{1, 120, 128, 132, 128}});
    auto image = Paint(road, 0, 0, 256, 256);
    int brightest = 0, greyTexels = 0;
    for (uint32_t c : image) {
        brightest = std::max(brightest, Red(c));
        greyTexels += Red(c) >= 0x70;
    }
    EXPECT_LE(brightest, 0x80);
    EXPECT_GT(greyTexels, 100);  // body and caps are there
}

TEST(TerrainPainterTest, NarrowWaysAreDrawnAtLeastTwoTexelsWide) {
    // The whole map in one texture (as the minimap asks): w would be 0.875.
    Terrain road = FlatTerrain(5, {{1, -1000, 0, 1000, 0}});
    auto image = Paint(road, 1024, 1024, -1024, -1024);
    int changed = 0, rowsTouched = 0;
    for (int row = 0; row < 256; ++row) {
        int inRow = 0;
        for (int column = 0; column < 256; ++column) inRow += Red(image[row * 256 + column]) > 0x24;
        changed += inRow;
        rowsTouched += inRow > 0;
    }
    EXPECT_GT(changed, 240);
    EXPECT_LE(rowsTouched, 3);
}

TEST(TerrainPainterTest, DirtTracksDarkenTheGround) {
    Terrain plain = FlatTerrain(4, {});
    Terrain track = FlatTerrain(4, {{0, 10, 100, 240, 100}});
    auto before = Paint(plain, 0, 0, 256, 256);
    auto after = Paint(track, 0, 0, 256, 256);
    int darker = 0, lighter = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        darker += Red(after[i]) < Red(before[i]);
        lighter += Red(after[i]) > Red(before[i]);
    }
    EXPECT_GT(darker, 200);
    EXPECT_EQ(lighter, 0);
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_GE(Red(after[i]), Red(before[i]) - 4 * 40) << "scratches darken by 4 each";
    EXPECT_EQ(TexelOf(after, 128, 200), TexelOf(before, 128, 200));
}

TEST(TerrainPainterTest, WaysOutsideOrHugeOnlyPaintWhatIsInside) {
    Terrain plain = FlatTerrain(5, {});
    auto ground = Paint(plain, 0, 0, 256, 256);
    // Entirely in another patch: nothing changes.
    Terrain other = FlatTerrain(5, {{2, -900, -900, -500, -900}});
    EXPECT_EQ(Paint(other, 0, 0, 256, 256), ground);
    // A way across the whole allowed coordinate range is painted quickly.
    Terrain huge = FlatTerrain(5, {{2, -1e6f, 128, 1e6f, 128}, {0, -1e6f, 50, 1e6f, 60}});
    auto start = std::chrono::steady_clock::now();
    auto image = Paint(huge, 0, 0, 256, 256);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 20.0);  // a hang guard, not a speed target
    EXPECT_GE(Red(TexelOf(image, 5, 128)), 0xA6);
    EXPECT_GE(Red(TexelOf(image, 250, 128)), 0xA6);
}

}  // namespace
}  // namespace I3D
