/*
 * Solves the drag-free trajectory for the height of the launch direction, leaving x and z as they
 * are.
 */
#include "game/units/ballistics.h"

#include <cmath>

namespace IGAME {

I3D::Vector3 BallisticAim(const I3D::Vector3& aim, float speed, bool high) {
    constexpr float kInvG = 0.10197162f;
    constexpr float kTwoOverG = 0.20394324f;
    constexpr float kInvG2 = 0.010398211f;
    float v2 = speed * speed;
    float d2 = aim.x * aim.x + aim.z * aim.z;
    // Quarter discriminant of h^2 - 2h v^2/g + d^2 + 2y v^2/g = 0; below zero no arc reaches the
    // point.
    float disc = (v2 * kInvG2 - kTwoOverG * aim.y) * v2 - d2;
    I3D::Vector3 a = aim;
    if (disc < 0)
        a.y = v2 * kInvG;
    else
        a.y = v2 * kInvG + (high ? std::sqrt(disc) : -std::sqrt(disc));
    return a;
}

}  // namespace IGAME
