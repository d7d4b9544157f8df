// The mission view of one frame: the camera's view published for everyone
// who projects points, the scene, terrain lines, the minimap with the view
// marker, the selection markers, the profiler read-outs and the rectangle
// being dragged.

#include "engine/core/step_guard.h"
#include "engine/effects/additive_states.h"
#include "engine/resources/render_context.h"
#include "engine/resources/texture_manager.h"
#include "game/world/world.h"

namespace IGAME {

using I3D::Matrix4;
using I3D::Vector2;

namespace {

enum RenderSection { kQuadTree, kTerrainLines, kParticleEffects, kMinimap };

// The screen point whose ground the minimap's camera arrow stands on.
constexpr Vector2 kViewMarkerPoint{0, -0.5f};

}  // namespace

void World::UpdateView(I3D::RenderContext& context) {
    Matrix4 view = camera_.ConsumeViewMatrix();
    context.view = view;
    context.viewProjection = view * context.projection;
    if (context.device) context.device->SetTransform(D3DTS_VIEW, &view);
    frame_.view = context.view;
    frame_.projection = context.projection;
    frame_.viewProjection = context.viewProjection;
}

void World::Render(I3D::RenderContext& context) {
    IEX::Stepped("Unknown exception in World::Render#%d",
                 [&](int& step) { RenderSteps(context, step); });
}

void World::RenderSteps(I3D::RenderContext& context, int& step) {
    step = 1;
    if (TakeCameraMoved()) scene_->ViewChanged();
    step = 2;
    UpdateView(context);
    step = 3;
    if (!created_) return;

    step = 4;
    minimap_.MaskDepth(context, camera_.Angles().y);
    renderProfile_.Begin(kQuadTree);
    scene_->Render(context);
    renderProfile_.End(kQuadTree);

    step = 5;
    renderProfile_.Begin(kTerrainLines);
    terrainLineRenderer_.Render(&context);
    renderProfile_.End(kTerrainLines);

    step = 6;
    renderProfile_.Begin(kParticleEffects);
    effectRenderer_.Render(context);
    renderProfile_.End(kParticleEffects);

    step = 7;
    renderProfile_.Begin(kMinimap);
    Vector2 marker;
    if (!GroundUnder(kViewMarkerPoint, marker)) marker = minimap_.ViewPoint();
    minimap_.SetView(camera_.Angles().y, marker.x, marker.y);
    minimap_.Render(context, frame_.now);
    renderProfile_.End(kMinimap);

    step = 8;
    for (int32_t i = 0; i < selection_.Count(); ++i) selection_.Data()[i]->RenderSelection(context);

    step = 9;
    renderProfile_.Render(context);
    physicsProfile_.Render(context);

    step = 10;
    if (dragMode_ == DragSelection && !dragging_) RenderDragRectangle(context);
}

void World::RenderDragRectangle(const I3D::RenderContext& context) {
    IDirect3DDevice8* device = context.device;
    if (!device) return;
    I3D::SetAdditiveKeyedStates(device);
    const Matrix4 identity = Matrix4::Identity();
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetTexture(0, dragTexture_);
    // Negative sizes are fine: culling is off for the rectangle.
    Matrix4 world =
        Matrix4::Scaling(dragCurrent_.x - dragStart_.x, dragCurrent_.y - dragStart_.y, 1) *
        Matrix4::Translation(dragStart_.x, dragStart_.y, 0);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dragQuad_.DrawIndexed(device, I3D::kModelVertexFormat);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetTransform(D3DTS_VIEW, &context.view);
    device->SetTransform(D3DTS_PROJECTION, &context.projection);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

// The unit square of the drag rectangle, and its picture from the texture
// cache (which a device rebuild empties, so it is fetched again each time).
void World::InitDragResources() {
    if (dragQuad_.vertices.Count() == 0) {
        const float corners[4][4] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}};
        for (const auto& c : corners) {
            I3D::ModelVertex v;
            v.x = c[0];
            v.y = c[1];
            v.nz = -1;
            v.u = c[2];
            v.v = c[3];
            dragQuad_.vertices.Append(v);
        }
        for (uint16_t i : {0, 1, 3, 1, 2, 3}) dragQuad_.indices.Append(i);
    }
    dragTexture_ = nullptr;
    const I3D::RenderContext* context = desc_.renderContext;
    if (!context || !context->device) return;
    dragQuad_.UploadVertices(context->device);
    dragQuad_.UploadIndices(context->device);
    dragTexture_ = I3D::TextureManager::GetTexture(*context, kDragTextureName, nullptr, 0);
}

}  // namespace IGAME
