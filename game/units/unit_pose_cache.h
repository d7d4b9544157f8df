#pragma once
// The matrices of one unit, kept with what they were built from: a unit
// whose place, heading, ground and aim did not change since the last step
// gets them back instead of building them again, and the hull, the gun and
// the aiming frame share the pieces they have in common. Inputs are compared
// by their bits and the products are taken as the builders of
// unit_matrices.h take them, so a kept matrix is always the one the builder
// would give.

#include <cstdint>
#include <cstring>

#include "engine/core/matrix.h"
#include "game/units/unit_matrices.h"

namespace IGAME {

class UnitScene;

// Whether a and b hold the same bits (-0 and +0 differ, a NaN matches
// only its own bits), the way the keys below are compared.
inline bool SameBits(float a, float b) {
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}
inline bool SameBits(const I3D::Vector3& a, const I3D::Vector3& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
inline bool SameBits(const UnitPivots& a, const UnitPivots& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One value with the inputs it was made from; a key type says with
// SameKey(a, b) whether two keys hold the same bits.
template <class Key, class Value>
class Memo {
  public:
    template <class Make>
    const Value& Get(const Key& key, Make&& make) {
        if (!valid_ || !SameKey(key_, key)) {
            value_ = make();
            key_ = key;
            valid_ = true;
        }
        return value_;
    }
    void Forget() { valid_ = false; }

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
    // The keys compare what changes from step to step first: most look-ups
    // of a turning or aiming unit differ there. The pivots of the unit's type
    // almost never change; the kept matrices share one copy of the pivots
    // they were built with (see UsePivots) instead of one in every key, which
    // keeps the unit's step to fewer cache lines.
    struct NormalKey {
        const UnitScene* scene;
        float x, z;
        friend bool SameKey(const NormalKey& a, const NormalKey& b) {
            return SameBits(a.x, b.x) && SameBits(a.z, b.z) && a.scene == b.scene;
        }
    };
    struct TiltKey {
        float heading;
        I3D::Vector3 normal;
        friend bool SameKey(const TiltKey& a, const TiltKey& b) {
            return SameBits(a.heading, b.heading) && SameBits(a.normal, b.normal);
        }
    };
    struct TurnKey {
        float heading;
        friend bool SameKey(const TurnKey& a, const TurnKey& b) {
            return SameBits(a.heading, b.heading);
        }
    };
    struct AimKey {
        float heading;
        I3D::Vector3 normal;
        float turretAngle, gunPitch;
        friend bool SameKey(const AimKey& a, const AimKey& b) {
            return SameBits(a.turretAngle, b.turretAngle) && SameBits(a.gunPitch, b.gunPitch) &&
                   SameBits(a.heading, b.heading) && SameBits(a.normal, b.normal);
        }
    };

    // Drops the kept matrices when pivots are not the ones they were built
    // with: a kept matrix is then always the builder's for its key and these
    // pivots, as if the pivots were part of every key.
    void UsePivots(const UnitPivots& pivots);
    const I3D::Matrix4& Tilt(const UnitPivots& pivots, float heading, const I3D::Vector3& normal);
    const I3D::Matrix4& Turn(const UnitPivots& pivots, float heading);
    const I3D::Matrix4& Frame(const UnitPivots& pivots, const AimKey& key);

    Memo<NormalKey, I3D::Vector3> normal_;
    UnitPivots pivots_{};
    Memo<TiltKey, I3D::Matrix4> tilt_;
    Memo<TurnKey, I3D::Matrix4> turn_;
    Memo<AimKey, I3D::Matrix4> frame_;
};

}  // namespace IGAME
