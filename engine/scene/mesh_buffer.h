#pragma once
// The geometry record of every indexed mesh in the scene: a CPU copy of the
// vertices and 16-bit indices (a triangle list) and the managed buffers they
// are uploaded into. Every upload makes a new buffer.

#include <cstdint>
#include <cstring>

#include "engine/core/growable_array.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/model_vertex.h"

namespace I3D {

// Position, normal, a colour-texture pair and a detail-texture pair.
struct TwoLayerVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    float u0 = 0, v0 = 0;
    float u1 = 0, v1 = 0;
};
static_assert(sizeof(TwoLayerVertex) == 40);
constexpr DWORD kTwoLayerVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2;  // 0x212

// Position, colour and one texture pair, padded to 32 bytes: the stream
// stride is the record size, not the 24 bytes of the format.
struct ColouredVertex {
    float x = 0, y = 0, z = 0;
    D3DCOLOR colour = 0xFFFFFFFFu;
    float u = 0, v = 0;
    uint32_t unused[2] = {0, 0};
};
static_assert(sizeof(ColouredVertex) == 32);
constexpr DWORD kColouredVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x142

template <class Vertex>
struct MeshBuffer {
    static constexpr UINT kStride = sizeof(Vertex);

    MeshBuffer() : vertices(64), indices(64) {}
    explicit MeshBuffer(int32_t capacity) : vertices(capacity), indices(capacity) {}
    MeshBuffer(const MeshBuffer&) = delete;
    MeshBuffer& operator=(const MeshBuffer&) = delete;
    ~MeshBuffer() { ReleaseBuffers(); }

    // Releases the old buffer; an empty array leaves none.
    void UploadVertices(IDirect3DDevice8* device) {
        if (vertexBuffer) vertexBuffer->Release();
        vertexBuffer = nullptr;
        if (vertices.Count() == 0 || !device) return;
        UINT bytes = UINT(vertices.Count()) * kStride;
        if (FAILED(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                              &vertexBuffer)) ||
            !vertexBuffer)
            return;
        BYTE* data = nullptr;
        if (SUCCEEDED(vertexBuffer->Lock(0, 0, &data, 0)) && data) {
            std::memcpy(data, vertices.Data(), bytes);
            vertexBuffer->Unlock();
        }
    }
    void UploadIndices(IDirect3DDevice8* device) {
        if (indexBuffer) indexBuffer->Release();
        indexBuffer = nullptr;
        if (indices.Count() == 0 || !device) return;
        UINT bytes = UINT(indices.Count()) * 2;
        if (FAILED(device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                             D3DPOOL_MANAGED, &indexBuffer)) ||
            !indexBuffer)
            return;
        BYTE* data = nullptr;
        if (SUCCEEDED(indexBuffer->Lock(0, 0, &data, 0)) && data) {
            std::memcpy(data, indices.Data(), bytes);
            indexBuffer->Unlock();
        }
    }
    void ReleaseBuffers() {
        if (vertexBuffer) vertexBuffer->Release();
        if (indexBuffer) indexBuffer->Release();
        vertexBuffer = nullptr;
        indexBuffer = nullptr;
    }
    // Releases both buffers and frees both arrays.
    void Release() {
        ReleaseBuffers();
        vertices = GrowableArray<Vertex>();
        indices = GrowableArray<uint16_t>();
    }

    // One indexed triangle list over all vertices; nothing without both buffers.
    void DrawIndexed(IDirect3DDevice8* device, DWORD format) const {
        if (!vertexBuffer || !indexBuffer || !device) return;
        device->SetVertexShader(format);
        device->SetStreamSource(0, vertexBuffer, kStride);
        device->SetIndices(indexBuffer, 0);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(vertices.Count()), 0,
                                     UINT(indices.Count() / 3));
    }
    // A plain triangle list of the vertices (coloured vertices of lines).
    void DrawWithoutIndices(IDirect3DDevice8* device, DWORD format) const {
        if (!vertexBuffer || !device) return;
        device->SetVertexShader(format);
        device->SetStreamSource(0, vertexBuffer, kStride);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(vertices.Count() / 3));
    }

    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    IDirect3DIndexBuffer8* indexBuffer = nullptr;
    GrowableArray<Vertex> vertices;
    GrowableArray<uint16_t> indices;
};

}  // namespace I3D
