/*
 * Writes fixed-function Direct3D 8 state for drawing the news and puts parts of it back. SetLights
 * and SetTransforms set lights and matrices directly on the device, and Restore takes view and
 * projection back from the render context. StateGuard covers render states only: it reads its list
 * in the constructor and writes it back in the destructor, so a guard made before the blend
 * helpers or DarkenScreen undoes their changes when it goes.
 */
#include "game/missions/news_intermission_states.h"

#include "engine/scene/mesh_buffer.h"

namespace IGAME::News {

namespace {

D3DLIGHT8 DirectionalLight(float r, float g, float b, I3D::Vector3 direction) {
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {r, g, b, 0};
    light.Direction = {direction.x, direction.y, direction.z};
    return light;
}

I3D::ColouredVertex Corner(float x, float y, D3DCOLOR colour) {
    I3D::ColouredVertex v;
    v.x = x;
    v.y = y;
    v.colour = colour;
    return v;
}

}  // namespace

void SetLights(IDirect3DDevice8* device, float b) {
    device->SetRenderState(D3DRS_AMBIENT, 0x80808080u);
    // The vector is the way the light travels, so right and down means it shines from the upper
    // left. With b = 0.5 the diffuse colour is 0.425, 0.425, 0.005.
    const D3DLIGHT8 yellow = DirectionalLight(0.85f * b, 0.85f * b, 0.01f * b, {1, -1, 0});
    device->SetLight(1, &yellow);
    device->LightEnable(1, TRUE);
    const D3DLIGHT8 blue = DirectionalLight(0.01f * b, 0.01f * b, 0.85f * b, {0, 0, 1});
    device->SetLight(2, &blue);
    device->LightEnable(2, TRUE);
}

void SetTransforms(IDirect3DDevice8* device) {
    const I3D::Matrix4 depth = I3D::Matrix4::Diagonal(1, 1, 0.1f, 1);
    const I3D::Matrix4 aspect = I3D::Matrix4::Diagonal(1, 1.3333334f, 1, 1);
    device->SetTransform(D3DTS_PROJECTION, &depth);
    // Both matrices are diagonal, so the order of the product does not matter: y = 0.75 and z = 10
    // each land on 1, the edge of the view.
    device->MultiplyTransform(D3DTS_PROJECTION, &aspect);
    const I3D::Matrix4 identity = I3D::Matrix4::Identity();
    device->SetTransform(D3DTS_VIEW, &identity);
}

void Restore(const I3D::RenderContext& context) {
    context.device->LightEnable(1, FALSE);
    context.device->SetTransform(D3DTS_VIEW, &context.view);
    context.device->SetTransform(D3DTS_PROJECTION, &context.projection);
}

void BlendAdditive(IDirect3DDevice8* device) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

void BlendByAlpha(IDirect3DDevice8* device) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void BlendOff(IDirect3DDevice8* device) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
}

I3D::Matrix4 DepthDivide() {
    I3D::Matrix4 p = I3D::Matrix4::Identity();
    // With row vectors this element adds z to w. A point at z = 0 keeps its size; at z = 1 w
    // becomes 2, which halves x and y.
    p.m[2][3] = 1;
    return p;
}

void DarkenScreen(const I3D::RenderContext& context, float darkness) {
    IDirect3DDevice8* device = context.device;
    // With all three matrices at identity the corners below are already clip coordinates, so -1 to
    // 1 spans the viewport whatever the camera does. View and projection come back at the end; the
    // world matrix stays identity and stage 0 stays without a texture.
    const I3D::Matrix4 identity = I3D::Matrix4::Identity();
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    BlendByAlpha(device);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, nullptr);
    // 0.5 gives 127.5, cut to 127, hence 0x7F000000. Keep darkness within 0 to 1: 1.01 gives 257,
    // which the mask turns into 1, almost clear.
    const D3DCOLOR black = (DWORD(int64_t(darkness * 255.0f)) & 0xFFu) << 24;
    I3D::MeshBuffer<I3D::ColouredVertex> quad(6);
    for (auto [x, y] : {std::pair{-1.0f, 1.0f},
                        {-1.0f, -1.0f},
                        {1.0f, 1.0f},
                        {1.0f, 1.0f},
                        {-1.0f, -1.0f},
                        {1.0f, -1.0f}})
        quad.vertices.Append(Corner(x, y, black));
    quad.UploadVertices(device);
    quad.DrawWithoutIndices(device, I3D::kColouredVertexFormat);
    quad.Release();
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTransform(D3DTS_VIEW, &context.view);
    device->SetTransform(D3DTS_PROJECTION, &context.projection);
}

// The guard keeps the bare device pointer for its destructor, so the device must outlive it.
StateGuard::StateGuard(IDirect3DDevice8* device) : device_(device) {
    for (size_t i = 0; i < kStates.size(); ++i) device_->GetRenderState(kStates[i], &values_[i]);
}

StateGuard::~StateGuard() {
    for (size_t i = 0; i < kStates.size(); ++i) device_->SetRenderState(kStates[i], values_[i]);
}

}  // namespace IGAME::News
