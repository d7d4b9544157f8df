/*
 * Lights the world with a dim grey ambient and two directional lights, one warm and one cool, held
 * purely as device state until they are switched off again.
 */
#include "engine/platform/d3d/d3d8.h"
#include "game/world/world.h"

namespace IGAME {

namespace {
void SetDirectional(IDirect3DDevice8* device, DWORD index, float r, float g, float b,
                    const I3D::Vector3& direction) {
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {r, g, b, 1};
    light.Specular = {r, g, b, 1};
    light.Direction = direction;
    device->SetLight(index, &light);
    device->LightEnable(index, TRUE);
}
}  // namespace

void World::SetupLights(IDirect3DDevice8* device) {
    if (!device) return;
    device->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_ARGB(80, 80, 80, 80));
    SetDirectional(device, 1, 0.7f, 0.6f, 0.3f, {1, -0.5f, 1});
    // Directions need no unit length: this one falls almost straight down, the warm one slants
    // towards +x and +z.
    SetDirectional(device, 2, 0.3f, 0.6f, 0.7f, {-1, -5.5f, -1});
}

void World::LightsOff(IDirect3DDevice8* device) {
    if (!device) return;
    device->SetRenderState(D3DRS_AMBIENT, 0);
    // Clears slots 0 to 3, beyond the two that SetupLights fills.
    for (DWORD i = 0; i < 4; ++i) device->LightEnable(i, FALSE);
}

}  // namespace IGAME
