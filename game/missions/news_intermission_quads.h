#pragma once
// The flat geometry of the news: the bar list (ticker bars, topic bars and
// the backgrounds of the flag pages, six vertices a quad) and the channel
// picture's quad.

#include "engine/scene/mesh_buffer.h"

namespace IGAME::News {

// Replaces the list's vertices with the 36 of the six bar quads.
void BuildBars(I3D::MeshBuffer<I3D::ColouredVertex>& bars);
// Replaces the list's vertices with the full-view quad that shows the upper
// half of the channel picture.
void BuildOverlay(I3D::MeshBuffer<I3D::ColouredVertex>& overlay);

}  // namespace IGAME::News
