/*
 * Works out where each decal and airfield bitmap lands on the ground and hands bitmap and
 * rectangle to the WorldScene, which paints them in. A pass walks the mission's records, skipping
 * null ones; for each it fetches the texture, loading it when needed, computes the placement and
 * drops it if it cannot be used. A decal's texture is kept in its own record, while one airfield
 * texture serves all airfields. Both are remembered with the scene's device generation, so that a
 * later pass can tell textures of a lost device and load them again.
 */
#include "game/world/ground_stamps.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/data_path.h"
#include "engine/core/exceptions.h"
#include "engine/core/text_format.h"
#include "game/world/world_scene.h"

namespace IGAME {

namespace {
// Stands in for the type of a decal that has none, so that callers can work with a reference
// either way. Built on first use and shared from then on.
const DecalType& DefaultDecalType() {
    static const DecalType kDefault;
    return kDefault;
}

// A picture placed at no real point lies outside every patch, where a stamp
// does nothing; it is not handed on to be converted into texel positions.
bool IsPlaceable(const StampPlacement& p) {
    // NaN and infinities fail, as does a magnitude above ten million; exactly ten million passes.
    for (float v : {p.cornerX, p.cornerZ, p.offsetU, p.offsetV, p.extentW, p.extentH})
        if (!std::isfinite(v) || std::fabs(v) > 1.0e7f) return false;
    return true;
}
}  // namespace

GroundStamps& GroundStamps::Process() {
    static GroundStamps stamps;
    return stamps;
}

StampPlacement GroundStamps::DecalPlacement(const DecalType& t, float posX, float posZ) {
    StampPlacement p;
    // The three bounds may come in any order, so the spread from smallest to largest gives the
    // size. With x bounds 68, 132 and 132 and centerX 100, extentW is 64 and offsetU is 100 - 32 =
    // 68.
    p.extentW = std::max({t.bounds1X, t.bounds2X, t.bounds3X}) -
                std::min({t.bounds1X, t.bounds2X, t.bounds3X});
    p.extentH = std::max({t.bounds1Z, t.bounds2Z, t.bounds3Z}) -
                std::min({t.bounds1Z, t.bounds2Z, t.bounds3Z});
    p.offsetU = t.centerX - p.extentW * 0.5f;
    p.offsetV = t.centerZ - p.extentH * 0.5f;
    // Set back by the whole centre, so that corner plus offset equals the position less half the
    // extent: for posX 500 above, 400 + 68 = 500 - 32.
    p.cornerX = posX - t.centerX;
    p.cornerZ = posZ - t.centerZ;
    return p;
}

// The picture is 256 x 86 world units centred on the airfield, its long
// side along x, the direction in which airplanes approach.
StampPlacement GroundStamps::AirfieldPlacement(float posX, float posZ) {
    StampPlacement p;
    // An airfield at (1000, 500) gets the corner (872, 457). The offsets keep their zero defaults.
    p.cornerX = posX - 128;
    p.cornerZ = posZ - 43;
    p.extentW = 256;
    p.extentH = 86;
    return p;
}

void GroundStamps::Stamp(WorldScene& scene, const I3D::GrowableArray<MissionAirfield*>& airfields,
                         const I3D::GrowableArray<MissionDecal*>& decals) {
    for (MissionDecal* decal : decals)
        if (decal) StampDecal(scene, *decal, false);
    for (const MissionAirfield* airfield : airfields)
        if (airfield) StampAirfield(scene, *airfield, false);
    scene.RebuildPatchMipMaps();
}

void GroundStamps::Restamp(WorldScene& scene, const I3D::GrowableArray<MissionAirfield*>& airfields,
                           const I3D::GrowableArray<MissionDecal*>& decals) {
    for (const MissionAirfield* airfield : airfields)
        if (airfield) StampAirfield(scene, *airfield, true);
    for (MissionDecal* decal : decals)
        if (decal) StampDecal(scene, *decal, true);
}

void GroundStamps::StampDecal(WorldScene& scene, MissionDecal& decal, bool rebuildMipMaps) {
    const DecalType& type = decal.type ? *decal.type : DefaultDecalType();
    StampPlacement p = DecalPlacement(type, decal.posX, decal.posZ);
    // Fetched before the placement is tested, so a failing load throws even for a decal that would
    // not be stamped.
    IDirect3DTexture8* texture = DecalTexture(scene, decal);
    if (!IsPlaceable(p)) return;
    scene.AddTexture(p.cornerX, p.cornerZ, p.offsetU, p.offsetV, p.extentW, p.extentH, texture,
                     rebuildMipMaps);
}

void GroundStamps::StampAirfield(WorldScene& scene, const MissionAirfield& airfield,
                                 bool rebuildMipMaps) {
    IDirect3DTexture8* texture = AirfieldTexture(scene);
    StampPlacement p = AirfieldPlacement(airfield.posX, airfield.posZ);
    if (!IsPlaceable(p)) return;
    scene.AddTexture(p.cornerX, p.cornerZ, p.offsetU, p.offsetV, p.extentW, p.extentH, texture,
                     rebuildMipMaps);
}

IDirect3DTexture8* GroundStamps::DecalTexture(WorldScene& scene, MissionDecal& decal) {
    auto known = decalDevices_.find(&decal);
    // A texture with no entry in the map is used as it stands; one recorded under generation 1
    // while the scene reports 2 is loaded again.
    if (decal.texture && known != decalDevices_.end() &&
        known->second != scene.DeviceGeneration()) {
        // Loaded on a device that no longer exists.
        scene.ReleaseTexture(decal.texture);
        decal.texture = nullptr;
    }
    if (!decal.texture) {
        const DecalType& type = decal.type ? *decal.type : DefaultDecalType();
        std::string path = I3D::DataFileName("Textures", type.texture.view());
        try {
            decal.texture = scene.LoadStampTexture(path.c_str());
        } catch (const IEX::TextException& e) {
            throw IEX::TextException(I3D::Format(
                "%s (decal %s: id %d%s)", e.Text(), decal.name.c_str(), decal.id,
                type.texture.empty() ? ", which names no entry of Libs\\Decals.ini with a Texture"
                                     : ""));
        }
        // Recorded once the load has succeeded: when it throws, the texture stays null and the
        // next call tries again.
        decalDevices_[&decal] = scene.DeviceGeneration();
    }
    return decal.texture;
}

IDirect3DTexture8* GroundStamps::AirfieldTexture(WorldScene& scene) {
    // The same generation test as for decals, with the number in a member because there is a
    // single texture.
    if (airfield_ && airfieldDevice_ != scene.DeviceGeneration()) {
        scene.ReleaseTexture(airfield_);
        airfield_ = nullptr;
    }
    if (!airfield_) {
        airfield_ = scene.LoadStampTexture(kAirfieldTexture);
        airfieldDevice_ = scene.DeviceGeneration();
    }
    return airfield_;
}

void GroundStamps::Release(WorldScene& scene) {
    if (airfield_) scene.ReleaseTexture(airfield_);
    airfield_ = nullptr;
    airfieldDevice_ = 0;
    decalDevices_.clear();
}

}  // namespace IGAME
