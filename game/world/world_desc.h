#pragma once
// What the mission start hands to World::Create: the mission's ground
// records, airfields and decals, the places to smooth, the sound system and
// the seed of the landscape and the forest.

#include <cstdint>

#include "engine/core/growable_array.h"
#include "game/missions/mission_records.h"

namespace I3D {
struct RenderContext;
}

namespace IGAME {

class SoundPlayer;

// A place where the terrain is smoothed.
struct WorldPlain {
    float x = 0, z = 0, radius = 0;
};

struct WorldDesc {
    // Device and matrices; may be null for a world that is never drawn.
    I3D::RenderContext* renderContext = nullptr;
    I3D::GrowableArray<MissionWay> ways;
    I3D::GrowableArray<MissionTerrainDsc> terrainDescs;
    // Not owned: the mission library keeps them for the whole run.
    I3D::GrowableArray<MissionAirfield*> airfields;
    I3D::GrowableArray<MissionDecal*> decals;
    I3D::GrowableArray<WorldPlain> plains;
    // May be null: units are then silent.
    SoundPlayer* sound = nullptr;
    int32_t seed = 0;
};

}  // namespace IGAME
