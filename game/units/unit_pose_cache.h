#pragma once
// The matrices of one unit, kept with what they were built from: a unit
// whose place, heading, ground and aim did not change since the last step
// gets them back instead of building them again, and the hull, the gun and
// the aiming frame share the pieces they have in common. Inputs are compared
// by their bits and the products are taken as the builders of
// unit_matrices.h take them, so a kept matrix is always the one the builder
// would give.

#include <cstring>

#include "engine/core/matrix.h"
#include "game/units/unit_matrices.h"

namespace IGAME {

class UnitScene;

// One value with the inputs it was made from.
template <class Key, class Value>
class Memo {
  public:
    template <class Make>
    const Value& Get(const Key& key, Make&& make) {
        if (!valid_ || std::memcmp(&key_, &key, sizeof(Key)) != 0) {
            value_ = make();
            key_ = key;
            valid_ = true;
        }
        return value_;
    }

  private:
    Key key_{};
    Value value_{};
    bool valid_ = false;
};

class UnitPoseCache {
  public:
    // The gun frame at the origin, for aiming and firing.
    struct GunFrameAtOrigin {
        I3D::Matrix4 gun;
        I3D::Matrix4 inverse;
        // False when the frame is degenerate (inverse unset).
        bool invertible = false;
    };

    // scene.GetNormal(x, z); the ground does not change under a unit.
    const I3D::Vector3& Normal(UnitScene& scene, float x, float z);
    // HullMatrix, GunMatrix and GunMatrix at the origin with its inverse,
    // from the kept tilt, turn and gun frame. The products themselves are
    // not kept: a unit asks for them when its position, heading or aim has
    // just changed, so a kept copy would almost never be asked for again,
    // and its inputs and value would only widen what every step reads.
    I3D::Matrix4 Hull(const UnitPivots& pivots, const I3D::Vector3& position, float heading,
                      const I3D::Vector3& normal);
    I3D::Matrix4 Gun(const UnitPivots& pivots, const I3D::Vector3& position, float heading,
                     const I3D::Vector3& normal, float turretAngle, float gunPitch);
    // Firing needs no inverse; only aiming pays for one.
    I3D::Matrix4 GunAtOrigin(const UnitPivots& pivots, float heading, const I3D::Vector3& normal,
                             float turretAngle, float gunPitch);
    GunFrameAtOrigin GunAtOriginInverted(const UnitPivots& pivots, float heading,
                                         const I3D::Vector3& normal, float turretAngle,
                                         float gunPitch);

  private:
    struct NormalKey {
        const UnitScene* scene;
        float x, z;
    };
    struct HeadingKey {
        UnitPivots pivots;
        float heading;
        I3D::Vector3 normal;
    };
    struct AimKey {
        UnitPivots pivots;
        float heading;
        I3D::Vector3 normal;
        float turretAngle, gunPitch;
    };

    const I3D::Matrix4& Tilt(const UnitPivots& pivots, float heading, const I3D::Vector3& normal);
    const I3D::Matrix4& Turn(const UnitPivots& pivots, float heading);
    const I3D::Matrix4& Frame(const AimKey& key);

    Memo<NormalKey, I3D::Vector3> normal_;
    Memo<HeadingKey, I3D::Matrix4> tilt_;
    Memo<HeadingKey, I3D::Matrix4> turn_;
    Memo<AimKey, I3D::Matrix4> frame_;
};

}  // namespace IGAME
