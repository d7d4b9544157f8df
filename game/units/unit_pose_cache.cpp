/*
 * Gives a unit its hull and gun matrices while rebuilding only the pieces whose inputs changed.
 * Each public matrix call first passes its pivots through UsePivots, because the keys of the kept
 * pieces do not contain them; the private getters rely on that. The position is applied last and
 * is in no matrix key, so driving straight over even ground reuses every piece.
 */
#include "game/units/unit_pose_cache.h"

#include "game/units/unit_scene.h"

namespace IGAME {

using I3D::Matrix4;
using I3D::Vector3;

const Vector3& UnitPoseCache::Normal(UnitScene& scene, float x, float z) {
    return normal_.Get({&scene, x, z}, [&] { return scene.GetNormal(x, z); });
}

// The normal stays, since it does not depend on the pivots.
void UnitPoseCache::UsePivots(const UnitPivots& pivots) {
    if (SameBits(pivots, pivots_)) return;
    pivots_ = pivots;
    tilt_.Forget();
    turn_.Forget();
    frame_.Forget();
}

const Matrix4& UnitPoseCache::Tilt(const UnitPivots& pivots, float heading, const Vector3& normal) {
    return tilt_.Get({heading, normal}, [&] { return TiltAboutPivot(pivots, heading, normal); });
}

const Matrix4& UnitPoseCache::Turn(const UnitPivots& pivots, float heading) {
    return turn_.Get({heading}, [&] { return HeadingTurn(pivots, heading); });
}

const Matrix4& UnitPoseCache::Frame(const UnitPivots& pivots, const AimKey& key) {
    // Tilt and Turn are asked for only on a miss, so turning just the turret rebuilds this product
    // from the two kept pieces.
    return frame_.Get(key, [&] {
        return GunFrame(pivots, Tilt(pivots, key.heading, key.normal), Turn(pivots, key.heading),
                        key.turretAngle, key.gunPitch);
    });
}

Matrix4 UnitPoseCache::Hull(const UnitPivots& pivots, const Vector3& position, float heading,
                            const Vector3& normal) {
    UsePivots(pivots);
    return I3D::ThenTranslate(Tilt(pivots, heading, normal) * Turn(pivots, heading), position);
}

Matrix4 UnitPoseCache::Gun(const UnitPivots& pivots, const Vector3& position, float heading,
                           const Vector3& normal, float turretAngle, float gunPitch) {
    UsePivots(pivots);
    return I3D::ThenTranslate(Frame(pivots, {heading, normal, turretAngle, gunPitch}), position);
}

Matrix4 UnitPoseCache::GunAtOrigin(const UnitPivots& pivots, float heading, const Vector3& normal,
                                   float turretAngle, float gunPitch) {
    UsePivots(pivots);
    // The move by zero keeps the same steps as GunMatrix at the origin.
    return I3D::ThenTranslate(Frame(pivots, {heading, normal, turretAngle, gunPitch}), Vector3());
}

UnitPoseCache::GunFrameAtOrigin UnitPoseCache::GunAtOriginInverted(const UnitPivots& pivots,
                                                                   float heading,
                                                                   const Vector3& normal,
                                                                   float turretAngle,
                                                                   float gunPitch) {
    GunFrameAtOrigin frame;
    frame.gun = GunAtOrigin(pivots, heading, normal, turretAngle, gunPitch);
    // The inverse may be read only when this is true; Aim gives up otherwise.
    frame.invertible = frame.gun.Inverse(frame.inverse);
    return frame;
}

}  // namespace IGAME
