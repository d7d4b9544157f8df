/*
 * Supplies the vertices, matrices and device states for flat elements: a caller sets the screen
 * transforms and blending, draws with a ScreenRectTransform as the world matrix, and then has to
 * call EndOverlay or RestoreCameraTransforms itself, as no earlier state is saved here.
 */
#include "engine/ui/screen_overlay.h"

namespace I3D {

ModelVertex ScreenVertex(float x, float y, float u, float v) {
    ModelVertex corner;
    corner.x = x;
    corner.y = y;
    corner.nz = -1;
    corner.u = u;
    corner.v = v;
    return corner;
}

void UseScreenTransforms(IDirect3DDevice8* device) {
    const D3DMATRIX identity = D3DMATRIX::Identity();
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
}

void UseOverlayBlending(IDirect3DDevice8* device, D3DBLEND source, D3DBLEND destination) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, source);
    device->SetRenderState(D3DRS_DESTBLEND, destination);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // With GREATER, a pixel of alpha 16 is dropped and one of 17 is drawn.
    device->SetRenderState(D3DRS_ALPHAREF, 16);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
}

D3DMATRIX ScreenRectTransform(float x, float y, float width, float height) {
    D3DMATRIX m;
    m.m[0][0] = width;
    m.m[1][1] = height;
    // Direct3D multiplies row vectors, so the offset sits in the last row: corner (1, 1) lands on
    // (x + width, y + height).
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][3] = 1;
    return m;
}

void RestoreCameraTransforms(const RenderContext& context) {
    context.device->SetTransform(D3DTS_VIEW, &context.view);
    context.device->SetTransform(D3DTS_PROJECTION, &context.projection);
}

// Sets fixed values, not the ones found before the overlay; the two blend factors stay as they
// were last set.
void EndOverlay(const RenderContext& context) {
    IDirect3DDevice8* device = context.device;
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    RestoreCameraTransforms(context);
}

}  // namespace I3D
