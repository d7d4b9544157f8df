#include "game/units/unit_pose_cache.h"

#include "game/units/unit_scene.h"

namespace IGAME {

using I3D::Matrix4;
using I3D::Vector3;

const Vector3& UnitPoseCache::Normal(UnitScene& scene, float x, float z) {
    return normal_.Get({&scene, x, z}, [&] { return scene.GetNormal(x, z); });
}

const Matrix4& UnitPoseCache::Hull(const UnitPivots& pivots, const Vector3& position, float heading,
                                   const Vector3& normal) {
    return hull_.Get({pivots, position, heading, normal},
                     [&] { return HullMatrix(pivots, position, heading, normal); });
}

const Matrix4& UnitPoseCache::Gun(const UnitPivots& pivots, const Vector3& position, float heading,
                                  const Vector3& normal, float turretAngle, float gunPitch) {
    return gun_.Get({pivots, position, heading, normal, turretAngle, gunPitch}, [&] {
        return GunMatrix(pivots, position, heading, normal, turretAngle, gunPitch);
    });
}

const UnitPoseCache::GunFrame& UnitPoseCache::GunAtOrigin(const UnitPivots& pivots, float heading,
                                                          const Vector3& normal, float turretAngle,
                                                          float gunPitch) {
    return gunAtOrigin_.Get({pivots, Vector3(), heading, normal, turretAngle, gunPitch}, [&] {
        GunFrame frame;
        frame.gun = GunMatrix(pivots, Vector3(), heading, normal, turretAngle, gunPitch);
        frame.invertible = frame.gun.Inverse(frame.inverse);
        return frame;
    });
}

}  // namespace IGAME
