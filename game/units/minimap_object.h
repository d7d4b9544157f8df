#pragma once
// What the minimap asks of every object it plots.

#include "engine/core/matrix.h"

namespace IGAME {

class MinimapObject {
  public:
    virtual ~MinimapObject() = default;
    virtual I3D::Vector2 GetPos2D() = 0;
    virtual int GetSide() = 0;
    // Half the size of the plotted square: 1 for a unit that can move, 2
    // for one that cannot.
    virtual int GetObjectKind() = 0;
    virtual bool IsHighlighted() = 0;
};

}  // namespace IGAME
