#pragma once
// The model source of a drawn world: models from the program's model cache,
// textures from the texture cache, both with the game's render context.

#include "engine/resources/render_context.h"
#include "game/units/model_source.h"

namespace IGAME {

class UnitModelSource : public ModelSource {
  public:
    explicit UnitModelSource(const I3D::RenderContext& context) : context_(context) {}

    // An I3D::Model; the loader's errors pass on.
    void* GetModel(const char* path) override;
    const char* GetTextureName(void* model) override;
    // An IDirect3DTexture8 from the texture cache; its errors pass on.
    void* GetTexture(const char* path) override;

  private:
    const I3D::RenderContext& context_;
};

}  // namespace IGAME
