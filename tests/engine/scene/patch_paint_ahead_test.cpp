/*
 * Checks that patches painted ahead of need match, pixel for pixel, what PaintTerrainPatch draws
 * directly through the shared generator. A plan is a list of rectangles that Take must be asked
 * for in the same order. A request out of turn, or Clear, ends the plan, and Take then returns
 * false until Plan is called again.
 */
#include "engine/scene/patch_paint_ahead.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/random.h"
#include "engine/scene/support/scene_fixtures.h"
#include "engine/scene/terrain_painter.h"

namespace I3D {
namespace {

using testing::GroundSet;

// Hills from the seed, and a dirt track and a road across the middle, so the
// painting draws random numbers for the ground and for the scratches.
Terrain HillyTerrain() {
    std::vector<TerrainWay> ways = {{0, -900, -300, 900, 300}, {2, -900, 500, 900, -500}};
    Terrain t;
    t.Create(128, 128, 32, 32, 2048, ways.data(), int(ways.size()), nullptr, 0, 7);
    return t;
}

// Row by row with x running fastest, which is the plan order: for n = 2, entry 1 is x 0 to 1024, z
// -1024 to 0.
std::vector<PatchRect> Grid(int n) {
    std::vector<PatchRect> rects;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float x = -1024 + 2048.0f * i / n, z = -1024 + 2048.0f * j / n;
            rects.push_back({x, z, x + 2048.0f / n, z + 2048.0f / n});
        }
    return rects;
}

TEST(PatchPaintAheadTest, PaintsWhatTheSharedGeneratorWouldInPlanOrder) {
    const Terrain terrain = HillyTerrain();
    const GroundSet grounds;
    const std::vector<PatchRect> rects = Grid(3);  // more than one batch on any machine
    ASSERT_GT(rects.size(), size_t(PatchPaintAhead::Workers()));
    PatchPaintAhead ahead;
    ahead.Plan(rects);
    for (const PatchRect& r : rects) {
        std::vector<uint32_t> painted;
        uint32_t state = 0;
        ASSERT_TRUE(ahead.Take(terrain, grounds.images, r, painted, state))
            << r.minX << " " << r.minZ;
        std::vector<uint32_t> expected(kPatchTextureSize * kPatchTextureSize);
        // Take is not given this seed, so a match also needs the painting not to depend on the
        // state the generator was left in.
        SeedRandom(99);
        PaintTerrainPatch(terrain, grounds.images, r.minX, r.minZ, r.maxX, r.maxZ, expected.data());
        EXPECT_EQ(painted, expected) << r.minX << " " << r.minZ;
        // Equal pixels would not reveal extra numbers drawn at the end; the state does.
        EXPECT_EQ(state, SharedRandom().State()) << r.minX << " " << r.minZ;
    }
}

TEST(PatchPaintAheadTest, AnOutOfOrderRequestEndsThePlan) {
    const Terrain terrain = HillyTerrain();
    const GroundSet grounds;
    const std::vector<PatchRect> rects = Grid(2);
    std::vector<uint32_t> image;
    uint32_t state = 0;
    PatchPaintAhead ahead;
    ahead.Plan(rects);
    EXPECT_FALSE(ahead.Take(terrain, grounds.images, rects[1], image, state));
    // The first rectangle is refused too, although it headed the plan.
    EXPECT_FALSE(ahead.Take(terrain, grounds.images, rects[0], image, state));
    EXPECT_TRUE(image.empty());

    ahead.Plan(rects);
    ASSERT_TRUE(ahead.Take(terrain, grounds.images, rects[0], image, state));
    // The second rectangle is next in order here, so its refusal comes from Clear.
    ahead.Clear();
    EXPECT_FALSE(ahead.Take(terrain, grounds.images, rects[1], image, state));
}

}  // namespace
}  // namespace I3D
