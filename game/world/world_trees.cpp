// The mission's forest: scattered from the mission seed where the terrain
// allows trees, then cleared around airfields and along ways.

#include <cmath>
#include <cstdint>

#include "engine/core/random.h"
#include "engine/scene/terrain_records.h"
#include "game/world/world.h"

namespace IGAME {

void World::CreateTrees(const WorldDesc& desc) {
    I3D::SeedRandom(uint32_t(desc.seed));
    const float s = worldSize_;
    for (int n = 0; n < kTreeCount; ++n) {
        for (int attempt = 0; attempt < kTreeAttempts; ++attempt) {
            float x = float((I3D::Random() % 16384) - 8192) * s / 16384.0f;
            float z = float((I3D::Random() % 16384) - 8192) * s / 16384.0f;
            float density = terrain_.GetTreeDensity(x, z);
            float r = float(I3D::Random() % 256) / 256.0f;
            if (!(r < density)) continue;
            PlantTree(x, z);
            break;
        }
    }
    for (const MissionAirfield* airfield : desc.airfields)
        if (airfield)
            RemoveTreesInRect(airfield->posX - 128, airfield->posZ - 32, airfield->posX + 128,
                              airfield->posZ + 32);
    for (const MissionWay& way : desc.ways) RemoveTreesAlongWay(way);
}

// Steps of 5 along the way, counted with an integer so that a long way
// cannot stall the float; only steps whose square can touch the world run.
void World::RemoveTreesAlongWay(const MissionWay& way) {
    I3D::TerrainWay w;
    w.x1 = way.pos1X;
    w.z1 = way.pos1Z;
    w.x2 = way.pos2X;
    w.z2 = way.pos2Z;
    if (!I3D::IsUsable(w)) return;
    float dx = w.x2 - w.x1, dz = w.z2 - w.z1;
    float length = std::sqrt(dx * dx + dz * dz);
    if (!(length > 0)) return;
    const float reach = worldSize_ * 0.5f + 8.0f;
    for (int64_t k = 0; float(k) * 5.0f < length; ++k) {
        float t = float(k) * 5.0f;
        float px = w.x1 + dx * t / length, pz = w.z1 + dz * t / length;
        if (std::fabs(px) > reach || std::fabs(pz) > reach) continue;
        RemoveTreesInRect(px - 8, pz - 8, px + 8, pz + 8);
    }
}

Tree* World::PlantTree(float x, float z) {
    TreeCreateInfo info;
    info.renderContext = &frame_;
    info.position = {x, terrain_.GetHeight(x, z), z};
    info.scene = scene_;
    info.renderManager = scene_->SpaceManager();
    info.lookupGrid = &lookupGrid_;
    Tree* tree = new Tree;
    trees_.Append(tree);
    tree->Create(info);
    return tree;
}

void World::RemoveTreesInRect(float minX, float minZ, float maxX, float maxZ) {
    for (int32_t i = 0; i < trees_.Count();) {
        Tree* tree = trees_.Data()[i];
        const I3D::Vector3& p = tree->Position();
        if (minX < p.x && p.x < maxX && minZ < p.z && p.z < maxZ) {
            trees_.RemoveAt(i);  // the last tree moves here and is examined next
            delete tree;
        } else {
            ++i;
        }
    }
}

}  // namespace IGAME
