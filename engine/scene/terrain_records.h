#pragma once
// The hand-placed parts of a landscape as the terrain takes them: roads and
// tracks (ways) and triangular regions that set the ground's base height and
// roughness. The mission loader maps its own records onto these.

#include <cmath>
#include <cstdint>

namespace I3D {

struct TerrainWay {
    int32_t type = 0;  // 0 dirt track, 1 road, 2 wide road, other: plain grey
    float x1 = 0, z1 = 0;
    float x2 = 0, z2 = 0;
};

struct TerrainRegion {
    int32_t type = 0;  // 0..6 select base height and roughness; others are ignored
    float x1 = 0, z1 = 0;
    float x2 = 0, z2 = 0;
    float x3 = 0, z3 = 0;
};

// Coordinates beyond this bound (or not finite) make a record unusable: the
// loops that walk a way would practically never end.
inline constexpr float kTerrainCoordinateLimit = 1.0e6f;

inline bool IsUsableTerrainCoordinate(float v) {
    return std::isfinite(v) && std::fabs(v) <= kTerrainCoordinateLimit;
}

inline bool IsUsable(const TerrainWay& way) {
    return IsUsableTerrainCoordinate(way.x1) && IsUsableTerrainCoordinate(way.z1) &&
           IsUsableTerrainCoordinate(way.x2) && IsUsableTerrainCoordinate(way.z2);
}

inline bool IsUsable(const TerrainRegion& region) {
    return IsUsableTerrainCoordinate(region.x1) && IsUsableTerrainCoordinate(region.z1) &&
           IsUsableTerrainCoordinate(region.x2) && IsUsableTerrainCoordinate(region.z2) &&
           IsUsableTerrainCoordinate(region.x3) && IsUsableTerrainCoordinate(region.z3);
}

// Edges count as inside; a degenerate triangle contains nothing.
inline bool TriangleContains(float x0, float z0, float x1, float z1, float x2, float z2, float px,
                             float pz) {
    float e0x = x0 - x2, e0z = z0 - z2;
    float e1x = x1 - x2, e1z = z1 - z2;
    float dx = px - x2, dz = pz - z2;
    float det = e0x * e1z - e0z * e1x;
    if (det == 0) return false;
    float u = (dz * e0x - dx * e0z) / det;
    float v = (dx * e1z - dz * e1x) / det;
    return u >= 0 && v >= 0 && u + v <= 1;
}

inline bool RegionContains(const TerrainRegion& r, float x, float z) {
    return TriangleContains(r.x1, r.z1, r.x2, r.z2, r.x3, r.z3, x, z);
}

}  // namespace I3D
