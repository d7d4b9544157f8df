/*
 * Puts a device into the lit state that scene tests draw with, by setting render states, filters,
 * material and lights directly on it. The settings stay on the device until something changes
 * them, so one call before drawing is enough.
 */
#include "engine/scene/support/scene_lighting.h"

namespace I3D::testing {

namespace {

D3DLIGHT8 Directional(float r, float g, float b, Vector3 direction) {
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{r, g, b, 1};
    light.Specular = light.Diffuse;
    light.Direction = direction;
    return light;
}

}  // namespace

void SetGameRenderStates(IDirect3DDevice8* device) {
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    for (DWORD stage = 0; stage < 2; ++stage) {
        device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    }
    // Triangles that appear clockwise on screen are dropped, so the winding of a mesh decides
    // whether it shows.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    D3DMATERIAL8 material;
    material.Diffuse = material.Ambient = material.Specular = D3DCOLORVALUE{1, 1, 1, 1};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_ARGB(80, 80, 80, 80));
    D3DLIGHT8 first = Directional(0.7f, 0.6f, 0.3f, Vector3(1, -0.5f, 1));
    // This light falls steeply, 5.5 down for 1 along each axis, while the first comes in at a low
    // slant.
    D3DLIGHT8 second = Directional(0.3f, 0.6f, 0.7f, Vector3(-1, -5.5f, -1));
    device->SetLight(1, &first);
    device->LightEnable(1, TRUE);
    device->SetLight(2, &second);
    device->LightEnable(2, TRUE);
}

}  // namespace I3D::testing
