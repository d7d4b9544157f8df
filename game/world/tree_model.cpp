/*
 * Brackets the drawing of a batch of trees with device states: BeginBatch turns on blending and
 * the alpha test and stops culling, EndBatch undoes this. Both do nothing without a device.
 */
#include "game/world/tree_model.h"

#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/render_context.h"

namespace IGAME {

void TreeModel::BeginBatch(const I3D::RenderContext& context) {
    IDirect3DDevice8* device = context.device;
    if (!device) return;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // With GREATER, alpha 193 to 255 is drawn and 192 is dropped.
    device->SetRenderState(D3DRS_ALPHAREF, kAlphaReference);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

void TreeModel::EndBatch(const I3D::RenderContext& context) {
    IDirect3DDevice8* device = context.device;
    if (!device) return;
    // The blend factors, alpha function and reference stay as BeginBatch set them; code that
    // enables either feature later must set its own.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    I3D::Matrix4 identity = I3D::Matrix4::Identity();
    device->SetTransform(D3DTS_WORLD, &identity);
}

}  // namespace IGAME
