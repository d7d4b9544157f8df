// The minimap on the screen: a unit square carrying the displayed picture,
// turned about its centre by the camera's yaw and placed in the upper right
// corner of the view with every depth flattened to 0.

#include <numbers>

#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/render_context.h"
#include "game/world/minimap.h"

namespace IGAME {

void Minimap::BuildQuad() {
    // Create can run more than once, so the old corners and indices are dropped before new ones
    // are appended.
    quad_.vertices.SetCount(0);
    quad_.indices.SetCount(0);
    // x, y, u, v: texture row 0 (the map's -z edge) at the top.
    const float corners[4][4] = {{0, 0, 0, 1}, {1, 0, 1, 1}, {1, 1, 1, 0}, {0, 1, 0, 0}};
    for (const auto& c : corners) {
        I3D::ModelVertex v;
        v.x = c[0];
        v.y = c[1];
        v.nz = -1;
        v.u = c[2];
        v.v = c[3];
        quad_.vertices.Append(v);
    }
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) quad_.indices.Append(i);
}

// The factors apply from left to right: centre to the origin, turn, back, shrink, move. Before any
// turn the square covers x from about 0.567 to 0.9 and y from 0.4 to 0.9. The half turn added to
// yaw brings the map's +z edge to the top at yaw 0.
I3D::Matrix4 Minimap::ScreenMatrix(float yaw) {
    using I3D::Matrix4;
    return Matrix4::Translation(-0.5f, -0.5f, 0) *
           Matrix4::RotationZ(yaw + std::numbers::pi_v<float>) *
           Matrix4::Translation(0.5f, 0.5f, 0) * Matrix4::Scaling(1.0f / 3, 1.0f / 2, 0) *
           Matrix4::Translation(kScreenLeft, kScreenBottom, 0);
}

// With identity view and projection, the world matrix alone takes the quad to clip space. Callers
// have to put the changed transforms and lighting back themselves.
void Minimap::PlaceOnScreen(IDirect3DDevice8* device, float yaw) {
    const I3D::Matrix4 identity = I3D::Matrix4::Identity();
    const I3D::Matrix4 screen = ScreenMatrix(yaw);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetTransform(D3DTS_WORLD, &screen);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
}

void Minimap::Render(const I3D::RenderContext& context, float now) {
    // Refreshing before the draw lets new marks show in the same frame.
    Update(now);
    IDirect3DDevice8* device = context.device;
    if (!device) return;
    PlaceOnScreen(device, viewYaw_);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTexture(0, display_);
    quad_.DrawIndexed(device, I3D::kModelVertexFormat);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetTransform(D3DTS_VIEW, &context.view);
    device->SetTransform(D3DTS_PROJECTION, &context.projection);
}

// Render draws with viewYaw_, so yaw has to match it; otherwise the world would be held back at
// pixels that Render does not cover.
void Minimap::MaskDepth(const I3D::RenderContext& context, float yaw) {
    IDirect3DDevice8* device = context.device;
    if (!device) return;
    DWORD lighting = 0, blending = 0, source = 0, destination = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
    device->GetRenderState(D3DRS_SRCBLEND, &source);
    device->GetRenderState(D3DRS_DESTBLEND, &destination);
    IDirect3DBaseTexture8* texture = nullptr;
    // GetTexture adds a reference, which the Release after the draw gives back.
    device->GetTexture(0, &texture);
    I3D::Matrix4 world;
    device->GetTransform(D3DTS_WORLD, &world);

    // The states and the world transform must be read before this call overwrites them; view and
    // projection come back from context instead.
    PlaceOnScreen(device, yaw);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetTexture(0, nullptr);
    quad_.DrawIndexed(device, I3D::kModelVertexFormat);

    device->SetTexture(0, texture);
    if (texture) texture->Release();
    device->SetRenderState(D3DRS_DESTBLEND, destination);
    device->SetRenderState(D3DRS_SRCBLEND, source);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, blending);
    device->SetRenderState(D3DRS_LIGHTING, lighting);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &context.view);
    device->SetTransform(D3DTS_PROJECTION, &context.projection);
}

}  // namespace IGAME
