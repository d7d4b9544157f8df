#pragma once
// The launch direction that carries a shell of speed v to a point under
// gravity: of the two arcs through the point, the low or the high one.

#include "engine/core/matrix.h"

namespace IGAME {

inline constexpr float kGravity = 9.80665f;

// aim is the vector from the muzzle to the target. Returns it with its
// height replaced so that it points along the launch direction; when the
// point is out of reach the height becomes v^2 / g (a 45 degree shot on
// flat ground, which falls short).
I3D::Vector3 BallisticAim(const I3D::Vector3& aim, float speed, bool high);

}  // namespace IGAME
