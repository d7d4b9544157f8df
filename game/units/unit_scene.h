#pragma once
// What units and projectiles ask of the scene: the ground under a point, a
// path over land or water, and marks burnt or pressed into the ground
// texture. The world answers through its quad tree and terrain.

#include "engine/core/growable_array.h"
#include "engine/core/matrix.h"

namespace IGAME {

class UnitScene {
  public:
    virtual ~UnitScene() = default;

    virtual float GetHeight(float x, float z) = 0;
    virtual I3D::Vector3 GetNormal(float x, float z) = 0;
    // Replaces path with the way from start to goal; at least the goal.
    virtual void FindPath(float startX, float startZ, float goalX, float goalZ,
                          I3D::GrowableArray<I3D::Vector2>& path, bool water) = 0;
    // Darkens the ground texture around (x, z) by amount within radius
    // texels; nothing happens where no terrain patch lies under the point.
    virtual void DarkenGround(float x, float z, int amount, int radius) = 0;
};

}  // namespace IGAME
