#pragma once
// The nodes of the quad tree. Above the patch level nodes only route; a
// node at the patch level owns one terrain patch (its vertex grid, mesh,
// patch texture and water plane); nodes below it address 3 x 3 vertices of
// their patch's grid and list the managed objects filed under them.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/growable_array.h"
#include "engine/core/matrix.h"
#include "engine/resources/deferred_mipmaps.h"
#include "engine/scene/managed_object.h"
#include "engine/scene/quad_tree_filing.h"
#include "engine/scene/renderable.h"
#include "engine/scene/water_plane.h"

namespace I3D {

class QuadTree;
class QTNodeTerraTex;

enum QTNodeFlag : uint32_t {
    kQuadrantMask = 3,
    Subdivided = 4,
    Visible = 8,
    FullyInside = 16,
};

// Neighbour slots, in this order.
enum QTDirection { kNorth = 0, kSouth = 1, kWest = 2, kEast = 3 };

// What filing and withdrawing read and write of a node: its flags and, from
// the patch level down, its list of objects. The tree keeps these apart from
// the nodes, level by level and row by row, so that filing an object touches
// a few small records found by arithmetic instead of following node
// pointers through large nodes spread over the heap.
struct QTNodeSlot {
    // The objects filed under the node, in the order of filing except that
    // a withdrawn entry's place goes to the list's last one.
    GrowableArray<QTListing> objects;
    uint32_t flags = 0;
};

class QTNode {
  public:
    QTNode(QuadTree* tree, QTNode* parent, int level, int quadrant, float minX, float maxX,
           float minZ, float maxZ);
    QTNode(const QTNode&) = delete;
    QTNode& operator=(const QTNode&) = delete;
    // Deletes the children first.
    virtual ~QTNode();

    virtual void Link();
    virtual void VisibilityStep(const Matrix4& viewProjection);
    virtual void BalanceStep();
    virtual void SceneStep();
    virtual void RegeneratePatchTextures(const RenderContext* context);
    virtual void RebuildPatchMipMaps();
    virtual void UpdatePatchMipmaps();
    virtual void DrawWater(const RenderContext* context);
    virtual void Restore(const RenderContext* context, bool full);

    virtual bool IsTerrain() const { return false; }
    bool HasChildren() const { return children[0] != nullptr; }
    bool Has(uint32_t flag) const { return (flags & flag) != 0; }
    void Set(uint32_t flag) { flags |= flag; }
    void Clear(uint32_t flag) { flags &= ~flag; }
    int Quadrant() const { return int(flags & kQuadrantMask); }
    // Closed ranges in x and z.
    bool Contains(float x, float z) const {
        return bounds.minX <= x && x <= bounds.maxX && bounds.minZ <= z && z <= bounds.maxZ;
    }
    // The node of this node's level containing (x, z), looked up from the root.
    QTNode* FindSameLevel(float x, float z) const;
    void ClearSubdivisions();
    void SetCullBoxAndCentre();
    void ComputeScreenBox(const Matrix4& viewProjection) {
        screenBox = ScreenBoxOf(cullBox, viewProjection);
    }
    // The box of the projected corners, a corner beyond the depth range
    // having its x and y negated first.
    static Bounds ScreenBoxOf(const Bounds& cullBox, const Matrix4& viewProjection);

    // Where the node lies among the nodes of its level.
    int32_t column = 0;
    int32_t row = 0;
    // The node's slot in the tree.
    uint32_t& flags;
    int level = 0;
    QTNode* parent = nullptr;
    QTNode* children[4] = {nullptr, nullptr, nullptr, nullptr};
    QTNode* neighbours[4] = {nullptr, nullptr, nullptr, nullptr};
    QuadTree* tree = nullptr;
    Bounds bounds;
    Bounds cullBox;
    Bounds screenBox;
    Vector3 centre;
    Vector2 screenCentre;

  protected:
    void CreateChildren();
    void FindNeighbours();
    void TakeHeightRangeFromChildren();
};

class QTNodeRoot : public QTNode {
  public:
    QTNodeRoot(QuadTree* tree, float size);
};

class QTNodeTerra : public QTNode {
  public:
    QTNodeTerra(QuadTree* tree, QTNode* parent, int level, int quadrant, float minX, float maxX,
                float minZ, float maxZ);

    void Link() override;
    void VisibilityStep(const Matrix4& viewProjection) override;
    void BalanceStep() override;
    void SceneStep() override;
    bool IsTerrain() const override { return true; }

    // Sets Visible and FullyInside from the cull box's projected corners.
    void VisibilityTest(const Matrix4& viewProjection);
    void BalanceNeighbours();
    Vector3 GridVertex(int k) const;

    QTNodeTerraTex* patch = nullptr;
    float errorFactor = 0;
    float screenError = 0;
    // The objects filed under this node (its slot's list).
    GrowableArray<QTListing>& objects;
    uint16_t grid[9] = {};

  protected:
    void SetGridFromParent();
    void ComputeErrorFactor();
    void AppendTriangles();
};

class QTNodeTerraTex : public QTNodeTerra, public RenderableIndexTex2 {
  public:
    QTNodeTerraTex(QuadTree* tree, QTNode* parent, int level, int quadrant, float minX, float maxX,
                   float minZ, float maxZ);
    ~QTNodeTerraTex() override;

    void Link() override;
    void SceneStep() override;
    void RegeneratePatchTextures(const RenderContext* context) override;
    void RebuildPatchMipMaps() override;
    void UpdatePatchMipmaps() override;
    void DrawWater(const RenderContext* context) override;
    void Restore(const RenderContext* context, bool full) override;
    // The patch's device resources are made when the tree is linked.
    void Create(const RenderContext*) override {}
    // Draws the patch with its own texture, clamped at its edges.
    void Render(const RenderContext* context) override;

    IDirect3DTexture8* patchTexture = nullptr;
    // Ground darkened since the texture was last brought up to date: level 0
    // and the mip levels take it before the patch is drawn.
    DeferredMipmaps pendingMipmaps;
    // Whether levels 1 and up are built from level 0 as it stands (with the
    // pending darkening applied), so that a stamp may rebuild only the
    // texels above what it changed.
    bool mipsFollowLevel0 = false;
    std::vector<TwoLayerVertex> vertexGrid;
    int n = 0;
    WaterPlane water;

  private:
    void BuildVertexGrid();
    void ReleasePatchTexture();
    // Every level of the freshly painted texture, row after row.
    void KeepPaintedTexels();
    // A new texture with the kept texels; false (and no texture) when it
    // cannot be made.
    bool RestorePaintedTexels(const RenderContext* context);

    // The patch as painted, every level: a full restore copies it into a
    // new texture instead of painting the patch again, to the same texels.
    std::vector<uint32_t> painted_;
};

}  // namespace I3D
