#pragma once
// The ground of one mission: a square height field generated from a seed and
// the mission's regions and ways, a coarser slope map and a water table.
// Generation draws from the shared random generator in a fixed order, so the
// same seed and records give the same landscape bit for bit.

#include <cstdint>
#include <vector>

#include "engine/core/growable_array.h"
#include "engine/core/matrix.h"
#include "engine/scene/patch_paint_ahead.h"
#include "engine/scene/terrain_interface.h"
#include "engine/scene/terrain_records.h"

namespace I3D {

class Terrain : public TerrainInterface {
  public:
    static constexpr int kWaterBlocks = 8;

    // Rebuilds every grid. Records with unusable coordinates are left out.
    void Create(int width, int depth, int tilesX, int tilesZ, float size, const TerrainWay* ways,
                int wayCount, const TerrainRegion* regions, int regionCount, int seed);

    float GetHeight(float x, float z) const override;
    // Asks the processor for the lines GetHeight(x, z) reads, a little ahead
    // of the call: a walk over shells spread over the map reads a cold row
    // of the grid for nearly each one.
    void PrefetchHeight(float x, float z) const;
    int GetWidth() const override { return width_; }
    int GetDepth() const override { return depth_; }
    void GetNormal(Vector3& out, float x, float z) const override;
    float GetSlope(float x, float z) const override;
    float GetGroundCost(float x, float z) const override;
    int GetTilesX() const override { return tilesX_; }
    int GetTilesZ() const override { return tilesZ_; }
    float GetSize() const override { return size_; }
    bool HasWater(int i, int j) const override;
    bool InRegion(float x, float z) const override;
    float GetType3Factor(float x, float z) const override;
    IDirect3DTexture8* GetTexture(const RenderContext& context, float minX, float minZ, float maxX,
                                  float maxZ) const override;
    void PlanPatchTextures(std::vector<PatchRect> rects) const override;

    // Each cell within radius (in cells) of the point becomes the mean of
    // the 7 x 7 cells around it, one after the other. The slope map and the
    // water table are not recomputed.
    void Smooth(float x, float z, float radius);
    // The straight line: start and goal, for land and water units alike.
    void FindPath(float startX, float startZ, float goalX, float goalZ,
                  GrowableArray<Vector2>& path, bool water) const;
    float GetTreeDensity(float x, float z) const;

    // Sum of the three finest noise octaves, sampled bilinearly with indices
    // clamped to the grid (the ground painter's jitter).
    float SampleDetail(float x, float z) const;

    // One coordinate of a bilinear sample: the cell and the fraction into
    // it. A painter sampling a whole row or column works each axis out once;
    // HeightAt(HeightAxisX(x), HeightAxisZ(z)) is GetHeight(x, z) bit for bit,
    // DetailAt likewise SampleDetail.
    struct GridAxis {
        int cell = 0;
        float fraction = 0;
    };
    GridAxis HeightAxisX(float x) const { return Axis(x, width_, 2); }
    GridAxis HeightAxisZ(float z) const { return Axis(z, depth_, 2); }
    float HeightAt(GridAxis x, GridAxis z) const;
    GridAxis DetailAxisX(float x) const { return Axis(x, width_, 1); }
    GridAxis DetailAxisZ(float z) const { return Axis(z, depth_, 1); }
    float DetailAt(GridAxis x, GridAxis z) const;

    int GetSeed() const { return seed_; }
    const std::vector<float>& Heights() const { return heights_; }
    const std::vector<float>& DetailMap() const { return detail_; }
    const std::vector<float>& SlopeMap() const { return slope_; }
    const GrowableArray<TerrainWay>& Ways() const { return ways_; }
    const GrowableArray<TerrainRegion>& Regions() const { return regions_; }

  private:
    float Height(int i, int j) const { return heights_[size_t(j) * width_ + i]; }
    float SampleGrid(const std::vector<float>& grid, int w, int h, float x, float z) const;
    // The axis of a grid of the given cell count, clamped to cells - margin.
    GridAxis Axis(float v, int cells, int margin) const;
    static float Blend(const std::vector<float>& grid, int w, GridAxis x, GridAxis z);
    void FillRegions();
    void FillTriangle(std::vector<float>& grid, const TerrainRegion& region, float value);
    void SmoothPasses();
    void AddNoise();
    void SmoothWays();
    void BuildSlopeMap();
    void ClearWaysFromSlopeMap();
    void BuildWaterTable();

    int width_ = 0, depth_ = 0;
    int tilesX_ = 0, tilesZ_ = 0;
    int seed_ = 0;
    float size_ = 0;
    std::vector<float> heights_;
    std::vector<float> detail_;
    std::vector<float> roughness_;
    std::vector<float> slope_;
    uint8_t water_[kWaterBlocks][kWaterBlocks] = {};
    mutable PatchPaintAhead paintAhead_;
    GrowableArray<TerrainWay> ways_;
    GrowableArray<TerrainRegion> regions_;
};

}  // namespace I3D
