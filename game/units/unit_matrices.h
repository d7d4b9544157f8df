#pragma once
// The placements of hulls, turrets and projectiles in the row-vector
// convention (p' = p * M, products applied left to right).

#include "engine/core/matrix.h"

namespace IGAME {

// Rotation about the vertical through (px, pz).
I3D::Matrix4 RotationYAbout(float angle, float px, float pz);
// Rotation about the x axis through (py, pz).
I3D::Matrix4 RotationXAbout(float angle, float py, float pz);
// Tilts the unturned hull of heading h onto the ground normal; flat ground
// gives the identity.
I3D::Matrix4 Tilt(const I3D::Vector3& normal, float heading);
I3D::Matrix4 OrientOnGround(const I3D::Vector3& position, float heading,
                            const I3D::Vector3& normal);

// The pivots of a unit type, in model coordinates.
struct UnitPivots {
    I3D::Vector3 turn;
    I3D::Vector3 pitchRoll;
    I3D::Vector3 turretTurn;
    I3D::Vector3 turretPitch;
};

// The pieces of the two below, so that a unit can keep the ones whose
// inputs did not change; the products are taken in the same order, so the
// results are the same to the bit.
// The tilt onto the ground about the pitch-and-roll pivot.
I3D::Matrix4 TiltAboutPivot(const UnitPivots& pivots, float heading, const I3D::Vector3& normal);
// The turn to heading about the turn pivot.
I3D::Matrix4 HeadingTurn(const UnitPivots& pivots, float heading);
// The gun matrix without the final translation to the unit's position.
I3D::Matrix4 GunFrame(const UnitPivots& pivots, const I3D::Matrix4& tilt,
                      const I3D::Matrix4& headingTurn, float turretAngle, float gunPitch);

I3D::Matrix4 HullMatrix(const UnitPivots& pivots, const I3D::Vector3& position, float heading,
                        const I3D::Vector3& normal);
I3D::Matrix4 GunMatrix(const UnitPivots& pivots, const I3D::Vector3& position, float heading,
                       const I3D::Vector3& normal, float turretAngle, float gunPitch);

// The heading that faces along d: 0 is +z, pi/2 is +x.
float HeadingOf(float dx, float dz);
// Of angle + 2 pi k for k = -2 .. 2, the one closest to 0.
float NearestTurn(float angle);

}  // namespace IGAME
