/*
 * Gives back the decal's texture reference if one was loaded.
 */
#include "game/missions/mission_records.h"

#include "engine/platform/d3d/d3d8.h"

namespace IGAME {

MissionDecal::~MissionDecal() {
    if (texture) texture->Release();
}

}  // namespace IGAME
