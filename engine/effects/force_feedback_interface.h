#pragma once
// Camera shake: explosions and effects push the view for one frame. The
// implementation accumulates the pushes and applies them to the next frame.

#include "engine/core/matrix.h"

namespace I3D {

class ForceFeedbackInterface {
  public:
    virtual ~ForceFeedbackInterface() = default;
    // Replaces the accumulated offset.
    virtual void SetForce(const Vector3& force) = 0;
    // Adds force, weakened with the distance between position and the viewer.
    virtual void AddForce(const Vector3& position, const Vector3& force) = 0;
};

}  // namespace I3D
