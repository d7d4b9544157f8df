#pragma once
// Objects of the lookup grid that a unit can drive into and knock over
// (trees). They file themselves under one kind, so that a unit finds them
// without looking at the units and shells around it.

#include "engine/core/matrix.h"

namespace IGAME {

class ToppleTarget {
  public:
    virtual ~ToppleTarget() = default;
    // A unit has driven into the object with that velocity.
    virtual void Topple(const I3D::Vector3& velocity) = 0;

    // What every topple target's GetKind returns.
    static const void* Kind() {
        static const int kKind = 0;
        return &kKind;
    }
};

}  // namespace IGAME
