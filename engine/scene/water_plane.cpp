/*
 * Draws a patch's water as one blended quad whose corners rise and fall with the scene time. Build
 * fixes the corners, texture coordinates and indices; Render then moves the corners, refills the
 * vertex list and uploads it again for each draw. The resting height is kept apart from the moving
 * corners, and without a device Render does nothing.
 */
#include "engine/scene/water_plane.h"

#include <cmath>

#include "engine/resources/texture_manager.h"
#include "engine/scene/scene_clock.h"

namespace I3D {

float WaterPlane::WaveHeight(float x, float z, float height, float now) {
    // Swings by 1 either side of height. The factor times 512 is about 6.2832, a full turn, so the
    // wave repeats every 512 units of x + z.
    return std::cos((x + z) * 0.012271847f + now) + height;
}

void WaterPlane::Build(const RenderContext* context, const Bounds& b, float h) {
    bounds = b;
    height = h;
    FetchTextures(context);
    // The corners run from minX, maxZ through minX, minZ and maxX, minZ to maxX, maxZ; v is 0
    // along maxZ.
    const float xs[4] = {b.minX, b.minX, b.maxX, b.maxX};
    const float zs[4] = {b.maxZ, b.minZ, b.minZ, b.maxZ};
    const float us[4] = {0, 0, 1, 1};
    const float vs[4] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
        corners_[i] = ColouredVertex{};
        corners_[i].x = xs[i];
        corners_[i].y = h;
        corners_[i].z = zs[i];
        corners_[i].u = us[i];
        corners_[i].v = vs[i];
    }
    IDirect3DDevice8* device = context ? context->device : nullptr;
    mesh_.UploadVertices(device);
    mesh_.indices.SetCount(0);
    for (uint16_t index : {0, 1, 2, 0, 2, 3}) mesh_.indices.Append(index);
    mesh_.UploadIndices(device);
}

void WaterPlane::FetchTextures(const RenderContext* context) {
    if (!context || !context->device) return;
    for (IDirect3DTexture8*& texture : textures)
        texture = TextureManager::GetTexture(*context, kTextureName, nullptr, kTextureFlags);
}

void WaterPlane::Create(const RenderContext* context) {
    IDirect3DDevice8* device = context ? context->device : nullptr;
    mesh_.UploadVertices(device);
    mesh_.UploadIndices(device);
}

void WaterPlane::Render(const RenderContext* context) {
    if (!context || !context->device) return;
    IDirect3DDevice8* device = context->device;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Matrix4 identity = Matrix4::Identity();
    device->SetTransform(D3DTS_WORLD, &identity);

    float now = SceneTimeNow(context);
    // Emptied first, so the list holds four vertices each frame rather than growing.
    mesh_.vertices.SetCount(0);
    for (ColouredVertex& corner : corners_) {
        // Worked out from the resting height, not from the corner's last y, so errors don't add up
        // over time.
        corner.y = WaveHeight(corner.x, corner.z, height, now);
        mesh_.vertices.Append(corner);
    }
    mesh_.UploadVertices(device);
    device->SetTexture(0, textures[0]);
    // A missing buffer skips the draw only; the render states below are still put back.
    if (mesh_.vertexBuffer && mesh_.indexBuffer) {
        device->SetVertexShader(kColouredVertexFormat);
        device->SetStreamSource(0, mesh_.vertexBuffer, MeshBuffer<ColouredVertex>::kStride);
        device->SetIndices(mesh_.indexBuffer, 0);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
    }
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

}  // namespace I3D
