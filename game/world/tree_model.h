#pragma once
// The shared model of a tree kind. Trees are cut-out pictures on crossed
// planes, so their batch is drawn alpha-tested from both sides, and the
// states go back to the scene's defaults afterwards.

#include "engine/resources/model.h"

namespace IGAME {

class TreeModel : public I3D::Model {
  public:
    static constexpr unsigned kAlphaReference = 192;

    void BeginBatch(const I3D::RenderContext& context) override;
    void EndBatch(const I3D::RenderContext& context) override;
};

}  // namespace IGAME
