/*
 * Builds the matrices that place hulls and guns, and reduces directions to angles for aiming. A
 * point of the gun passes through the ground tilt, the gun pitch, the turret turn and the heading
 * turn, and is moved to the unit's position last. HullMatrix and GunMatrix share the tilt and
 * heading pieces, which UnitPoseCache also multiplies itself, so a change to the order of the
 * products here has to be made there too.
 */
#include "game/units/unit_matrices.h"

#include <cmath>
#include <numbers>

namespace IGAME {

using I3D::Matrix4;
using I3D::Vector3;

Matrix4 RotationYAbout(float angle, float px, float pz) {
    return I3D::ThenTranslate(I3D::TranslateThen({-px, 0, -pz}, Matrix4::RotationY(angle)),
                              {px, 0, pz});
}

Matrix4 RotationXAbout(float angle, float py, float pz) {
    return I3D::ThenTranslate(I3D::TranslateThen({0, -py, -pz}, Matrix4::RotationX(angle)),
                              {0, py, pz});
}

Matrix4 Tilt(const Vector3& normal, float heading) {
    // The tilt is applied before the heading turn, so the normal is first turned back into the
    // unturned hull's frame.
    Vector3 n = I3D::TransformNormal(normal, Matrix4::RotationY(-heading));
    // Perpendicular to n with no sideways part. Flat ground, n = (0, 1, 0), gives f = (0, 0, 1)
    // and r = (1, 0, 0), the identity. The normal must have unit length and not lie along x, where
    // f would have no length.
    Vector3 f = I3D::Normalize(Vector3(0, -n.z, n.y));
    Vector3 r = I3D::Cross(n, f);
    Matrix4 tilt = Matrix4::Identity();
    tilt.SetRow(0, r, 0);
    tilt.SetRow(1, n, 0);
    tilt.SetRow(2, f, 0);
    return tilt;
}

Matrix4 OrientOnGround(const Vector3& position, float heading, const Vector3& normal) {
    return Tilt(normal, heading) * Matrix4::RotationY(heading) * Matrix4::Translation(position);
}

Matrix4 TiltAboutPivot(const UnitPivots& p, float heading, const Vector3& normal) {
    return I3D::ThenTranslate(I3D::TranslateThen(-p.pitchRoll, Tilt(normal, heading)), p.pitchRoll);
}

Matrix4 HeadingTurn(const UnitPivots& p, float heading) {
    return RotationYAbout(heading, p.turn.x, p.turn.z);
}

Matrix4 GunFrame(const UnitPivots& p, const Matrix4& tilt, const Matrix4& headingTurn,
                 float turretAngle, float gunPitch) {
    return tilt * RotationXAbout(-gunPitch, p.turretPitch.y, p.turretPitch.z) *
           RotationYAbout(turretAngle, p.turretTurn.x, p.turretTurn.z) * headingTurn;
}

Matrix4 HullMatrix(const UnitPivots& p, const Vector3& position, float heading,
                   const Vector3& normal) {
    return I3D::ThenTranslate(TiltAboutPivot(p, heading, normal) * HeadingTurn(p, heading),
                              position);
}

Matrix4 GunMatrix(const UnitPivots& p, const Vector3& position, float heading,
                  const Vector3& normal, float turretAngle, float gunPitch) {
    return I3D::ThenTranslate(GunFrame(p, TiltAboutPivot(p, heading, normal),
                                       HeadingTurn(p, heading), turretAngle, gunPitch),
                              position);
}

float HeadingOf(float dx, float dz) {
    constexpr float kPi = std::numbers::pi_v<float>;
    // Avoids dividing by zero; a zero direction gives -pi/2.
    if (dz == 0) return dx > 0 ? kPi / 2 : -kPi / 2;
    float a = std::atan(dx / dz);
    return dz < 0 ? a + kPi : a;
}

float NearestTurn(float angle) {
    constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
    // Within 3 of zero every other candidate lies more than 2 pi - 3 away,
    // far beyond any rounding, so k = 0 (angle + 0, which makes -0 +0) wins.
    if (std::fabs(angle) <= 3.0f) return angle + 0.0f;
    // This is k = -2. Angles up to 5 pi in size end within pi of zero: 3 pi/2 becomes -pi/2, but 7
    // pi only comes down to 3 pi.
    float best = angle - 2 * kTwoPi;
    for (int k = -1; k <= 2; ++k) {
        float candidate = angle + float(k) * kTwoPi;
        if (std::fabs(candidate) < std::fabs(best)) best = candidate;
    }
    return best;
}

}  // namespace IGAME
