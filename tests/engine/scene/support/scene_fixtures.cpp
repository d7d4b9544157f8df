#include "engine/scene/support/scene_fixtures.h"

#include <cstdio>

namespace I3D::testing {

std::vector<TerrainRegion> MissionLikeRegions() {
    return {
        {0, -1000, -1000, 1000, -1000, -1000, 1000},  // rolling plain over half the map
        {1, 300, 300, 900, 250, 650, 900},            // a hill range
        {2, -900, 200, -400, 300, -700, 800},         // forest lowland
        {3, 500, -900, 950, -800, 800, -350},         // deep gorge
        {4, -300, -300, 0, -250, -150, 50},           // shore level
        {5, -850, -850, -350, -800, -600, -350},      // a lake
        {6, -60, -20, 160, 20, 40, 220},              // a pond in front of the camera
        {9, 0, 0, 10, 0, 0, 10},                      // unknown type: ignored
    };
}

std::vector<TerrainWay> MissionLikeWays() {
    return {
        {0, -900, 0, 900, 100},      // dirt track across the map
        {1, -200, -900, -100, 900},  // road from south to north
        {2, -1000, 600, 1000, 500},  // wide road, running off both edges
        {7, 200, 200, 300, 350},     // unknown look: grey body only
    };
}

void CreateMissionLikeTerrain(Terrain& terrain) {
    auto regions = MissionLikeRegions();
    auto ways = MissionLikeWays();
    terrain.Create(256, 256, 64, 64, 2048, ways.data(), int(ways.size()), regions.data(),
                   int(regions.size()), kMissionLikeSeed);
}

uint32_t GroundBaseColour(int index) {
    static const uint32_t kColours[kGroundTextureCount] = {
        0xFF304050u,  // lake floor: dark blue-grey
        0xFFD0B070u,  // desert: sand
        0xFFE8DCA0u,  // beach: pale
        0xFF707070u,  // rock: grey
        0xFF408030u,  // grass: green
    };
    return kColours[index];
}

GroundSet::GroundSet() {
    constexpr int kSide = 64;
    for (int i = 0; i < kGroundTextureCount; ++i) {
        texels[i].resize(kSide * kSide);
        uint32_t base = GroundBaseColour(i);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                int shade = ((x / 8 + y / 8) % 2) ? 12 : -12;
                shade += (x * 7 + y * 13) % 9 - 4;
                uint32_t c = 0xFF000000u;
                for (int shift : {16, 8, 0}) {
                    int v = int((base >> shift) & 0xFF) + shade;
                    v = v < 0 ? 0 : (v > 255 ? 255 : v);
                    c |= uint32_t(v) << shift;
                }
                texels[i][size_t(y) * kSide + x] = c;
            }
        images[i] = GroundImage{texels[i].data(), kSide, kSide, kSide};
    }
}

GroundSet::GroundSet(uint32_t uniform) {
    for (int i = 0; i < kGroundTextureCount; ++i) {
        texels[i].assign(16 * 16, uniform);
        images[i] = GroundImage{texels[i].data(), 16, 16, 16};
    }
}

uint64_t Fnv1a(const void* data, size_t bytes, uint64_t hash) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex(uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace I3D::testing
