/*
 * Answers terrain queries with constants or with the height and size given at construction,
 * whatever the position asked for. A test chooses dry land or sea by the height alone.
 */
#pragma once
// A level ground at one height, for camera and placement tests.

#include "engine/scene/terrain_interface.h"

class IDirect3DTexture8;
namespace I3D {
struct RenderContext;
}

class FlatTerrain : public I3D::TerrainInterface {
  public:
    explicit FlatTerrain(float height, float size = 2048) : height_(height), size_(size) {}
    float GetHeight(float, float) const override { return height_; }
    int GetWidth() const override { return 256; }
    int GetDepth() const override { return 256; }
    void GetNormal(I3D::Vector3& out, float, float) const override { out = {0, 1, 0}; }
    float GetSlope(float, float) const override { return 0; }
    // Water begins strictly below kWaterLevel: a height equal to it counts as dry, both here, with
    // a cost of 0 instead of 1, and in HasWater.
    float GetGroundCost(float, float) const override { return height_ < I3D::kWaterLevel ? 1 : 0; }
    int GetTilesX() const override { return 64; }
    int GetTilesZ() const override { return 64; }
    float GetSize() const override { return size_; }
    bool HasWater(int, int) const override { return height_ < I3D::kWaterLevel; }
    bool InRegion(float, float) const override { return false; }
    float GetType3Factor(float, float) const override { return 0; }
    // No colour map: these tests never draw.
    IDirect3DTexture8* GetTexture(const I3D::RenderContext&, float, float, float,
                                  float) const override {
        return nullptr;
    }

    float height_;
    float size_;
};
