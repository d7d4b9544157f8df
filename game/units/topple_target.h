#pragma once
// Objects of the lookup grid that a unit can drive into and knock over
// (trees). A unit finds them among the managed objects near it.

#include "engine/core/matrix.h"

namespace IGAME {

class ToppleTarget {
  public:
    virtual ~ToppleTarget() = default;
    // A unit has driven into the object with that velocity.
    virtual void Topple(const I3D::Vector3& velocity) = 0;
};

}  // namespace IGAME
