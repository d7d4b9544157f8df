#pragma once
// One gently waving, semi-transparent quad over a terrain patch at the
// water level. Every plane waves with the same function of x + z and the
// game time, so the quads of neighbouring patches meet without seams.

#include <algorithm>

#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/render_context.h"
#include "engine/scene/mesh_buffer.h"
#include "engine/scene/renderable.h"

namespace I3D {

struct Bounds {
    float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;

    // Grows the box to hold the point; a coordinate that is not a number
    // leaves its side as it was.
    void Include(float x, float y, float z) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    }
};

class WaterPlane : public Renderable {
  public:
    static constexpr const char* kTextureName = "Textures\\Water.bmp";
    static constexpr uint32_t kTextureFlags = 0x200;  // every texel alpha 96

    // Once per patch when the quad tree is linked.
    void Build(const RenderContext* context, const Bounds& bounds, float height);
    void FetchTextures(const RenderContext* context);
    // Uploads both arrays again (after a new device).
    void Create(const RenderContext* context) override;
    // Animates the corners with the context's game time and draws the quad.
    void Render(const RenderContext* context) override;

    // The wave height of a corner at game time now.
    static float WaveHeight(float x, float z, float height, float now);

    const ColouredVertex& Corner(int i) const { return corners_[i]; }
    const MeshBuffer<ColouredVertex>& Mesh() const { return mesh_; }

    Bounds bounds;
    float height = 0;
    IDirect3DTexture8* textures[3] = {nullptr, nullptr, nullptr};
    bool draw = false;

  private:
    MeshBuffer<ColouredVertex> mesh_;
    ColouredVertex corners_[4];
};

}  // namespace I3D
