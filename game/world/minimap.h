#pragma once
// The minimap's picture: the terrain's colour map with the water tinted
// blue, every unit as a small square in its side's colour, highlighted units
// with a pulsing circle and the camera as an arrow. This is the model side:
// the object list, the refresh timing and the texel work on a locked
// picture; Render puts it on the screen in the upper right corner, turned
// with the camera.
//
// Map coordinates are mirrored in x: texel column 0 is the map's +x edge,
// row 0 its -z edge.

#include <cstdint>

#include "engine/core/address_table.h"
#include "engine/core/growable_array.h"
#include "engine/core/matrix.h"
#include "engine/resources/model_vertex.h"
#include "engine/scene/mesh_buffer.h"
#include "game/units/minimap_object.h"

class IDirect3DDevice8;
class IDirect3DTexture8;

namespace I3D {
class TerrainInterface;
struct RenderContext;
}  // namespace I3D

namespace IGAME {

// A locked picture of 32-bit A8R8G8B8 texels; rows are pitch bytes apart.
struct TexelView {
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool Contains(int64_t column, int64_t row) const {
        return column >= 0 && column < width && row >= 0 && row < height;
    }
    uint32_t& At(int32_t column, int32_t row) const {
        return reinterpret_cast<uint32_t*>(bits + int64_t(row) * pitch)[column];
    }
    // Texels outside the picture are skipped.
    void Set(int64_t column, int64_t row, uint32_t colour) const {
        if (Contains(column, row)) At(int32_t(column), int32_t(row)) = colour;
    }
};

class Minimap {
  public:
    static constexpr float kRefreshInterval = 0.75f;
    static constexpr uint32_t kBaseAlpha = 0xE0;
    static constexpr float kArrowHalfLength = 256.0f;
    static constexpr float kScreenLeft = 0.56666666f;
    static constexpr float kScreenBottom = 0.4f;

    static uint32_t SideColor(int32_t side);

    Minimap() = default;
    ~Minimap();
    Minimap(const Minimap&) = delete;
    Minimap& operator=(const Minimap&) = delete;

    // Forgets the objects of any earlier world and makes the quad; builds
    // the pictures when a context with a device is given.
    void Create(const I3D::TerrainInterface* terrain, const I3D::RenderContext* context = nullptr);
    // The quad's buffers, the base picture from the terrain's colour map
    // (water tinted) and the displayed copy; raises the texture errors of
    // the minimap.
    void Init3D(const I3D::RenderContext& context);
    // At most every refresh interval: the displayed picture becomes the base
    // again with the units and the camera drawn on it.
    void Update(float now);
    // Update, then the displayed picture on the quad in the upper right
    // corner, turned by the view's yaw, opaque: blending is switched off and
    // left off. Lighting, view and projection are set back; the world
    // transform and texture stage 0 are left as drawn.
    void Render(const I3D::RenderContext& context, float now);
    // Before the world is drawn: the quad, turned by yaw, at depth 0 with
    // every pixel's colour kept (blend factors zero and one). The world's
    // fragments under it then fail the depth test instead of being shaded
    // and covered, and Render, opaque and at the same depth, sets every
    // pixel of the quad afterwards as it would have. The states it changes
    // are set back.
    void MaskDepth(const I3D::RenderContext& context, float yaw);
    // Locks level 0 of display, marks units and camera on it and unlocks it
    // again, also when marking fails; raises the texture errors of the
    // minimap's refresh.
    void MarkDisplay(IDirect3DTexture8* display, float now) const;
    // The quad's placement on the screen for a yaw.
    static I3D::Matrix4 ScreenMatrix(float yaw);
    // Unlit, in screen space, with the quad placed for a yaw.
    static void PlaceOnScreen(IDirect3DDevice8* device, float yaw);
    IDirect3DTexture8* Display() const { return display_; }
    IDirect3DTexture8* Base() const { return base_; }

    void AddObject(MinimapObject* object);
    // Takes the object's first listing out as GrowableArray::Remove does
    // (the last object moves into its place); without a search of the
    // list unless some object is listed twice.
    void RemoveObject(MinimapObject* object);
    void ClearObjects();
    const I3D::GrowableArray<MinimapObject*>& Objects() const { return objects_; }

    // The camera marker of the coming frames.
    void SetView(float yaw, float groundX, float groundZ);

    // True at the first call and then whenever at least the refresh
    // interval of game time has passed since the last refresh (which it then
    // becomes).
    bool TakeRefresh(float now);

    // The base picture: alpha 0xE0 everywhere, water tinted blue.
    void ProcessSurface(const TexelView& base) const;
    // Marks units, highlights and the camera arrow on a fresh copy of the
    // base picture; raises "Minimap::ProcessTexture#<step>".
    void ProcessTexture(const TexelView& display, float now) const;

    static void DrawCircle(const TexelView& view, int32_t cx, int32_t cy, int32_t radius,
                           int32_t thickness, uint32_t colour);
    static void DrawThickLine(const TexelView& view, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                              int32_t thickness, uint32_t colour);

    // Screen points in normalised view units (-1 .. 1, y up).
    bool Contains(float x, float y) const;
    I3D::Vector3 ToWorld(float x, float y) const;

    // Texel position of a world point in a picture of width x height.
    I3D::Vector2 TexelOf(float x, float z, int32_t width, int32_t height) const;
    float MapSize() const;
    float ViewYaw() const { return viewYaw_; }
    I3D::Vector2 ViewPoint() const { return {viewX_, viewZ_}; }
    const I3D::MeshBuffer<I3D::ModelVertex>& Quad() const { return quad_; }

  private:
    void ReleaseTextures();
    void MarkObject(const TexelView& view, MinimapObject& object, float now, int& step) const;
    void DrawArrow(const TexelView& view) const;
    void BuildQuad();

    // The places made again from the list.
    void IndexObjects();

    IDirect3DTexture8* display_ = nullptr;
    IDirect3DTexture8* base_ = nullptr;
    I3D::MeshBuffer<I3D::ModelVertex> quad_{4};
    IDirect3DDevice8* device_ = nullptr;
    const I3D::TerrainInterface* terrain_ = nullptr;
    I3D::GrowableArray<MinimapObject*> objects_;
    // Where each listed object first stands in objects_, by its address, so
    // that a unit's death does not search the list of every unit.
    I3D::AddressTable<MinimapObject, int32_t> places_;
    // An object listed twice (or a null one): the places cannot tell which
    // listing is the first after removals, so removal searches the list.
    bool listedTwice_ = false;
    float viewSin_ = 0, viewCos_ = 1;
    float viewX_ = 0, viewZ_ = 0;
    float viewYaw_ = 0;
    bool refreshed_ = false;
    float lastRefresh_ = 0;
};

}  // namespace IGAME
