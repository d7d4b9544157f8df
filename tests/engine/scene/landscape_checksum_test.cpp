// The landscape of a mission is part of its design: the same seed and
// records must give the same heights and patch textures on every build.
// These checksums are pinned; a change in what the generator draws, or in
// which order, fails them.

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/support/scene_fixtures.h"
#include "engine/scene/terrain.h"
#include "engine/scene/terrain_painter.h"

namespace I3D {
namespace {

using namespace testing;

uint64_t HeightChecksum(const Terrain& t) {
    uint64_t hash = Fnv1a(t.Heights().data(), t.Heights().size() * sizeof(float));
    hash = Fnv1a(t.SlopeMap().data(), t.SlopeMap().size() * sizeof(float), hash);
    return Fnv1a(t.DetailMap().data(), t.DetailMap().size() * sizeof(float), hash);
}

// The patches on the diagonal of the world's 8 x 8 patch grid: they cross
// every kind of way and most region types.
uint64_t DiagonalPatchChecksum(const Terrain& t) {
    GroundSet grounds;
    std::vector<uint32_t> image(kPatchTextureSize * kPatchTextureSize);
    uint64_t hash = Fnv1a(nullptr, 0);
    for (int p = 0; p < 8; ++p) {
        float minX = -1024.0f + 256.0f * p, minZ = minX;
        PaintTerrainPatch(t, grounds.images, minX, minZ, minX + 256, minZ + 256, image.data());
        hash = Fnv1a(image.data(), image.size() * sizeof(uint32_t), hash);
    }
    return hash;
}

TEST(LandscapeChecksumTest, MissionLikeLandscapeIsPinned) {
    Terrain terrain;
    CreateMissionLikeTerrain(terrain);
    EXPECT_EQ(Hex(HeightChecksum(terrain)), "d168b82ea4df094b");
    EXPECT_EQ(Hex(DiagonalPatchChecksum(terrain)), "38b143f6429a70f4");
}

TEST(LandscapeChecksumTest, RepeatedGenerationIsIdentical) {
    Terrain a, b;
    CreateMissionLikeTerrain(a);
    uint64_t patches = DiagonalPatchChecksum(a);
    CreateMissionLikeTerrain(b);
    EXPECT_EQ(HeightChecksum(a), HeightChecksum(b));
    EXPECT_EQ(patches, DiagonalPatchChecksum(b));
}

}  // namespace
}  // namespace I3D
