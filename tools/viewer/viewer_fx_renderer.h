#pragma once
// The viewer's way of drawing effects: plain far to near (no grouping by
// texture), no camera shake, and every square turned and moved on the
// processor and drawn from one buffer of six vertices with the world and
// view transforms at identity. The picture is the game renderer's.

#include "engine/effects/particle_fx_renderer.h"

namespace Flarebox {

class ViewerFXRenderer : public I3D::ParticleFXRenderer {
  public:
    ViewerFXRenderer() = default;
    ~ViewerFXRenderer() override;

    // Any failure but a text becomes "ParticleFXRenderer::Render".
    void Render(const I3D::RenderContext& context);

  private:
    void RenderSteps(const I3D::RenderContext& context);
    void DrawEffect(IDirect3DDevice8* device, const I3D::ParticleEffect& effect,
                    const I3D::Matrix4& view);

    IDirect3DVertexBuffer8* triangles_ = nullptr;
};

}  // namespace Flarebox
