/*
 * Draws each visible effect as a square of two triangles, written anew into one shared six-vertex
 * buffer. RenderSteps orders the effects, makes the buffer when it is missing, sets the device
 * state, draws and restores the state. DrawEffect relies on the buffer, vertex format and stream
 * set there.
 */
#include "tools/viewer/viewer_fx_renderer.h"

#include "engine/core/step_guard.h"
#include "engine/resources/render_context.h"

namespace Flarebox {

namespace {
constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// The triangles 0-1-3 and 1-2-3 share the edge between corners 1 and 3.
constexpr int kCornerOfVertex[6] = {0, 1, 3, 1, 2, 3};
}  // namespace

ViewerFXRenderer::~ViewerFXRenderer() {
    if (triangles_) triangles_->Release();
}

void ViewerFXRenderer::Render(const I3D::RenderContext& context) {
    IEX::Guarded("ParticleFXRenderer::Render", [&] { RenderSteps(context); });
}

void ViewerFXRenderer::RenderSteps(const I3D::RenderContext& context) {
    OrderVisible(context.view, 1);
    IDirect3DDevice8* device = context.device;
    if (!device) return;
    // A managed buffer survives device resets, so one is enough; a failed creation is tried again
    // at the next call.
    if (!triangles_ &&
        FAILED(device->CreateVertexBuffer(6 * sizeof(I3D::EffectVertex), D3DUSAGE_WRITEONLY,
                                          kVertexFormat, D3DPOOL_MANAGED, &triangles_)))
        triangles_ = nullptr;
    if (!triangles_) return;
    SetBlendState(device);
    device->SetVertexShader(kVertexFormat);
    device->SetStreamSource(0, triangles_, sizeof(I3D::EffectVertex));
    // Starts as null to match the texture cleared below, so the device is told only of changes.
    IDirect3DTexture8* current = nullptr;
    device->SetTexture(0, nullptr);
    for (I3D::ParticleEffect* effect : VisibleEffects()) {
        // Written as a negation so that an age that is not a number is skipped like a negative
        // one.
        if (!(effect->Age() >= 0.0f)) continue;
        IDirect3DTexture8* texture = TextureOf(*effect);
        if (texture != current) {
            device->SetTexture(0, texture);
            current = texture;
        }
        DrawEffect(device, *effect, context.view);
    }
    RestoreState(device, context);
}

void ViewerFXRenderer::DrawEffect(IDirect3DDevice8* device, const I3D::ParticleEffect& effect,
                                  const I3D::Matrix4& view) {
    I3D::EffectVertex corners[4];
    SquareVertices(effect, corners);
    I3D::Matrix4 place = SquareTransform(effect, view);
    BYTE* data = nullptr;
    if (FAILED(triangles_->Lock(0, 0, &data, 0)) || !data) return;
    auto* out = reinterpret_cast<I3D::EffectVertex*>(data);
    for (int i = 0; i < 6; ++i) {
        I3D::EffectVertex v = corners[kCornerOfVertex[i]];
        I3D::Vector3 p = I3D::TransformCoord({v.x, v.y, v.z}, place);
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        out[i] = v;
    }
    triangles_->Unlock();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
}

}  // namespace Flarebox
