#pragma once
// The render states every flat screen element shares: drawn in normalised
// screen coordinates (identity view and projection), unlit, alpha-tested,
// then the camera's transforms given back from the render context.

#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/model_vertex.h"
#include "engine/resources/render_context.h"

namespace I3D {

// A corner of a flat square facing the viewer (normal 0, 0, -1).
ModelVertex ScreenVertex(float x, float y, float u, float v);

// View and projection become the identity: positions are screen coordinates.
void UseScreenTransforms(IDirect3DDevice8* device);
// Blending on with the two factors, alpha test GREATER 16, lighting off.
void UseOverlayBlending(IDirect3DDevice8* device, D3DBLEND source, D3DBLEND destination);
// The world transform that stretches the unit square to width x height with
// its lower-left corner at (x, y).
D3DMATRIX ScreenRectTransform(float x, float y, float width, float height);
// View and projection as the render context holds them.
void RestoreCameraTransforms(const RenderContext& context);
// Lighting on, alpha test and blending off, camera transforms back.
void EndOverlay(const RenderContext& context);

}  // namespace I3D
