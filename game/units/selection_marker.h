#pragma once
// The square and the health bar drawn over a selected unit, as two small
// meshes of coloured vertices in the marker's own plane. The square's CPU
// copy is rebuilt when the side changes, the bar's at the first draw after
// the health changed; the device buffers follow at the next draw.

#include <cstdint>

#include "engine/core/growable_array.h"
#include "engine/platform/d3d/d3d8.h"

namespace IGAME {

struct MarkerVertex {
    float x = 0, y = 0, z = 0;
    D3DCOLOR colour = 0xFFFFFFFFu;
    float u = 0, v = 0;
    uint32_t unused[2] = {0, 0};
};
static_assert(sizeof(MarkerVertex) == 32);
inline constexpr DWORD kMarkerVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// One quad: four vertices and the indices 0, 1, 3, 1, 2, 3.
class MarkerMesh {
  public:
    MarkerMesh() = default;
    ~MarkerMesh() { Release(); }
    MarkerMesh(const MarkerMesh&) = delete;
    MarkerMesh& operator=(const MarkerMesh&) = delete;

    // Corners in order (x0, y0), (x1, y0), (x1, y1), (x0, y1).
    void SetQuad(float x0, float y0, float x1, float y1, D3DCOLOR colour);
    // Uploads when the vertices changed or the buffers are gone, then draws.
    void Draw(IDirect3DDevice8* device);
    // Drops the device buffers; the next draw makes them again.
    void Release();

    const I3D::GrowableArray<MarkerVertex>& Vertices() const { return vertices_; }
    const I3D::GrowableArray<uint16_t>& Indices() const { return indices_; }

  private:
    void Upload(IDirect3DDevice8* device);

    I3D::GrowableArray<MarkerVertex> vertices_;
    I3D::GrowableArray<uint16_t> indices_;
    IDirect3DVertexBuffer8* vertexBuffer_ = nullptr;
    IDirect3DIndexBuffer8* indexBuffer_ = nullptr;
    // The generation of the device the buffers belong to, 0 for none.
    uint64_t uploadedTo_ = 0;
    bool dirty_ = true;
};

}  // namespace IGAME
