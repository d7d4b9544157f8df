#pragma once
// The framed look of a menu button: nine parts cut from one texture at a
// quarter and three quarters both ways. Corners keep their size (at most
// 0.025, at most half the button), the edges and the centre stretch.

#include "engine/resources/model_vertex.h"
#include "engine/scene/mesh_buffer.h"

namespace I3D {

// Appends the 54 vertices (nine parts of two triangles, a plain triangle
// list) of a width x height frame whose lower-left corner is at the origin.
void BuildButtonFrame(MeshBuffer<ModelVertex>& frame, float width, float height);

}  // namespace I3D
