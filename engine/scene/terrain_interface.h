#pragma once
// What the rest of the game asks of the ground: heights, normals, the
// coarser slope map, water blocks and region queries.

#include "engine/core/matrix.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/render_context.h"

#include <vector>

namespace I3D {

// The rectangle of one terrain patch.
struct PatchRect {
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    bool operator==(const PatchRect&) const = default;
};

class TerrainInterface {
  public:
    virtual ~TerrainInterface() = default;

    // Bilinear height; points outside the terrain get the border values.
    virtual float GetHeight(float x, float z) const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetDepth() const = 0;
    virtual void GetNormal(Vector3& out, float x, float z) const = 0;
    // Bilinear sample of the slope map (a slope, or a region mark -1 / -2).
    virtual float GetSlope(float x, float z) const = 0;
    // 0 (easy) to 1 (impassable, also every point under water).
    virtual float GetGroundCost(float x, float z) const = 0;
    virtual int GetTilesX() const = 0;
    virtual int GetTilesZ() const = 0;
    virtual float GetSize() const = 0;
    // Block column i, block row j of the 8 x 8 water table; false outside it.
    virtual bool HasWater(int i, int j) const = 0;
    virtual bool InRegion(float x, float z) const = 0;
    virtual float GetType3Factor(float x, float z) const = 0;
    // A new 256 x 256 colour texture (full mip chain) of the rectangle
    // (minX, minZ) - (maxX, maxZ), owned by the caller. Reseeds the shared
    // random generator with 0.
    virtual IDirect3DTexture8* GetTexture(const RenderContext& context, float minX, float minZ,
                                          float maxX, float maxZ) const = 0;
    // The patches GetTexture is about to be asked for, in that order, so a
    // terrain may paint some of them ahead; an empty list ends the plan.
    // Only a hint: what GetTexture returns and leaves behind is the same.
    virtual void PlanPatchTextures(std::vector<PatchRect> rects) const { (void)rects; }
};

// The water surface, shared by terrain, water planes, minimap and units.
inline constexpr float kWaterLevel = -19.0f;

}  // namespace I3D
