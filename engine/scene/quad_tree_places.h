#pragma once
// Where each listed instance stands in the quad tree's visible set, by the
// instance's address, so that listing and unlisting thousands of instances a
// frame allocates nothing once warm.

#include "engine/core/address_table.h"

namespace I3D {

class RenderableModel;

struct QTVisiblePlace {
    int textureGroup = 0;
    int modelGroup = 0;
    int index = 0;
    int listings = 1;
};

class QTVisiblePlaces : public AddressTable<RenderableModel, QTVisiblePlace> {
  public:
    using Place = QTVisiblePlace;
};

}  // namespace I3D
