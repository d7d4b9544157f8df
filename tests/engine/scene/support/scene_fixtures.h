#pragma once
// Shared inputs of the scene tests: a mission-like landscape and ground
// images drawn here, so the tests need no data files.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/terrain.h"
#include "engine/scene/terrain_painter.h"

namespace I3D::testing {

// Regions of every type, lakes, a dirt track and both kinds of road.
std::vector<TerrainRegion> MissionLikeRegions();
std::vector<TerrainWay> MissionLikeWays();
constexpr int kMissionLikeSeed = 4711;
void CreateMissionLikeTerrain(Terrain& terrain);

// One ground image per ground texture: a distinct base colour with a
// small checker so that tiling is visible. 64 x 64 texels, alpha 255.
struct GroundSet {
    std::vector<uint32_t> texels[kGroundTextureCount];
    GroundImage images[kGroundTextureCount];
    GroundSet();
    // All five the same solid colour: the blend then no longer depends on
    // the height, which isolates what the ways paint.
    explicit GroundSet(uint32_t uniform);
};
uint32_t GroundBaseColour(int index);

uint64_t Fnv1a(const void* data, size_t bytes, uint64_t hash = 1469598103934665603ull);
std::string Hex(uint64_t value);

}  // namespace I3D::testing
