#pragma once
// Airfields and decals are pictures painted into the ground textures. A new
// world stamps its decals, then its airfields, then rebuilds the mip chains
// once; after a device reset the rebuilt patch textures get the airfields,
// then the decals again, each stamp rebuilding the mip chains it touched.

#include <unordered_map>

#include "engine/core/growable_array.h"
#include "game/missions/mission_records.h"

class IDirect3DTexture8;

namespace IGAME {

class WorldScene;

// Where one picture lands: corner in world units, offset and extent in
// texels of its bitmap.
struct StampPlacement {
    float cornerX = 0, cornerZ = 0;
    float offsetU = 0, offsetV = 0;
    float extentW = 0, extentH = 0;
};

class GroundStamps {
  public:
    static constexpr const char* kAirfieldTexture = "Textures\\Airfield.bmp";

    // The stamps of the whole process: the airfield bitmap lives until exit.
    static GroundStamps& Process();

    static StampPlacement DecalPlacement(const DecalType& type, float posX, float posZ);
    static StampPlacement AirfieldPlacement(float posX, float posZ);

    void Stamp(WorldScene& scene, const I3D::GrowableArray<MissionAirfield*>& airfields,
               const I3D::GrowableArray<MissionDecal*>& decals);
    void Restamp(WorldScene& scene, const I3D::GrowableArray<MissionAirfield*>& airfields,
                 const I3D::GrowableArray<MissionDecal*>& decals);

    // Releases the pictures it loaded (tests; the game keeps them to exit).
    void Release(WorldScene& scene);

  private:
    void StampDecal(WorldScene& scene, MissionDecal& decal, bool rebuildMipMaps);
    void StampAirfield(WorldScene& scene, const MissionAirfield& airfield, bool rebuildMipMaps);
    IDirect3DTexture8* DecalTexture(WorldScene& scene, MissionDecal& decal);
    IDirect3DTexture8* AirfieldTexture(WorldScene& scene);

    IDirect3DTexture8* airfield_ = nullptr;
    uint64_t airfieldDevice_ = 0;
    // The device each loaded decal picture belongs to: a picture of an
    // older device is loaded again before it is stamped.
    std::unordered_map<MissionDecal*, uint64_t> decalDevices_;
};

}  // namespace IGAME
