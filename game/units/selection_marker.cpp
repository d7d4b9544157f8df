/*
 * Builds a coloured quad in memory and copies it to device buffers only when a draw needs it.
 * SetQuad touches no device and just sets the dirty flag; Draw uploads when that flag is set or
 * the device's generation differs from the one last uploaded to, then draws the indexed triangles.
 */
#include "game/units/selection_marker.h"

#include <cstring>

namespace IGAME {

void MarkerMesh::SetQuad(float x0, float y0, float x1, float y1, D3DCOLOR colour) {
    // Each row is x, y, u, v; v runs against y, so the y1 edge takes the texture's v = 0 row.
    const float corners[4][4] = {{x0, y0, 0, 1}, {x1, y0, 1, 1}, {x1, y1, 1, 0}, {x0, y1, 0, 0}};
    vertices_.SetCount(4);
    for (int i = 0; i < 4; ++i) {
        MarkerVertex& v = vertices_[i];
        v.x = corners[i][0];
        v.y = corners[i][1];
        v.z = 0;
        v.colour = colour;
        v.u = corners[i][2];
        v.v = corners[i][3];
    }
    // Both triangles share the diagonal 1-3 and wind the same way, so culling treats them alike.
    static const uint16_t kQuad[6] = {0, 1, 3, 1, 2, 3};
    indices_.SetCount(6);
    for (int i = 0; i < 6; ++i) indices_[i] = kQuad[i];
    dirty_ = true;
}

void MarkerMesh::Release() {
    if (vertexBuffer_) vertexBuffer_->Release();
    if (indexBuffer_) indexBuffer_->Release();
    vertexBuffer_ = nullptr;
    indexBuffer_ = nullptr;
    uploadedTo_ = 0;
    dirty_ = true;
}

void MarkerMesh::Upload(IDirect3DDevice8* device) {
    Release();
    // Must follow Release, which sets the flag again; clearing it before creation means a failed
    // create is not retried at every draw.
    dirty_ = false;
    uploadedTo_ = device ? device->GetGeneration() : 0;
    if (vertices_.Count() == 0) return;
    UINT vertexBytes = UINT(vertices_.Count()) * sizeof(MarkerVertex);
    BYTE* data = nullptr;
    if (SUCCEEDED(device->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                             &vertexBuffer_)) &&
        vertexBuffer_ && SUCCEEDED(vertexBuffer_->Lock(0, 0, &data, 0)) && data) {
        std::memcpy(data, vertices_.Data(), vertexBytes);
        vertexBuffer_->Unlock();
    }
    UINT indexBytes = UINT(indices_.Count()) * 2;
    data = nullptr;
    if (SUCCEEDED(device->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                            D3DPOOL_MANAGED, &indexBuffer_)) &&
        indexBuffer_ && SUCCEEDED(indexBuffer_->Lock(0, 0, &data, 0)) && data) {
        std::memcpy(data, indices_.Data(), indexBytes);
        indexBuffer_->Unlock();
    }
}

void MarkerMesh::Draw(IDirect3DDevice8* device) {
    if (!device) return;
    if (dirty_ || uploadedTo_ != device->GetGeneration()) Upload(device);
    if (!vertexBuffer_ || !indexBuffer_) return;
    device->SetVertexShader(kMarkerVertexFormat);
    device->SetStreamSource(0, vertexBuffer_, sizeof(MarkerVertex));
    device->SetIndices(indexBuffer_, 0);
    // The quad's six indices give a primitive count of 2.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(vertices_.Count()), 0,
                                 UINT(indices_.Count() / 3));
}

}  // namespace IGAME
