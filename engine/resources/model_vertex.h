#pragma once
// The vertex of every mesh model: position, normal and one pair of texture
// coordinates, 32 bytes, drawn with the matching fixed-function format.

#include <cstdint>

#include "engine/platform/d3d/d3d8.h"

namespace I3D {

struct ModelVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(ModelVertex) == 32, "the device reads model vertices with stride 32");

constexpr DWORD kModelVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112

// Indices are 16 bits wide, so a mesh can address at most this many vertices.
constexpr int32_t kMaxModelVertices = 65536;

}  // namespace I3D
