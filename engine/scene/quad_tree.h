#pragma once
// The scene of one world: a fixed quad tree over the square terrain. It
// carries the terrain mesh cut into patches with generated textures, files
// every managed object in the nodes under its position, chooses each frame
// (when invalidated) a crack-free level of detail and the visible model
// instances, and draws terrain, instances and water.

#include <memory>
#include <vector>

#include "engine/core/growable_array.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/model.h"
#include "engine/resources/render_context.h"
#include "engine/scene/managed_object.h"
#include "engine/scene/quad_tree_filing.h"
#include "engine/scene/quad_tree_node.h"
#include "engine/scene/quad_tree_places.h"
#include "engine/scene/renderable.h"
#include "engine/scene/renderable_model.h"
#include "engine/scene/section_profile.h"
#include "engine/scene/terrain_interface.h"

namespace I3D {

struct QuadTreeDesc {
    int patchLevel = 3;
    int maxDepth = 7;
    float size = 2048;
    TerrainInterface* terrain = nullptr;
    const RenderContext* context = nullptr;
};

class QuadTree : public Renderable {
  public:
    static constexpr const char* kTerrainTextureName = "Terrain";
    static constexpr const char* kDetailTextureName = "Textures\\TerrainDetail.bmp";
    static constexpr uint32_t kDetailTextureFlags = 0x20;
    static constexpr int kPatchTexels = 256;
    static constexpr float kSubdivideThreshold = 0.0001f;

    enum ProfileSection {
        kClearSubdivisions,
        kVisibility,
        kBalanceSubTrees,
        kCreateScene,
        kObjectsRender,
        kManagedObjects,
        kWater,
    };

    struct ModelGroup {
        Model* model = nullptr;
        std::vector<RenderableModel*> instances;
    };
    struct TextureGroup {
        IDirect3DTexture8* texture = nullptr;
        std::vector<ModelGroup> models;
    };

    class CISpaceMgr : public SpaceManagerInterface {
      public:
        explicit CISpaceMgr(QuadTree* tree) : tree_(tree) {}
        void Add(ManagedObject* object) override;
        void Remove(ManagedObject* object) override;
        void Update(ManagedObject* object) override;
        void PrefetchRemove(const ManagedObject* object, int stage) override;

      private:
        QuadTree* tree_;
    };

    QuadTree();
    ~QuadTree() override;

    void Create(const QuadTreeDesc& desc);
    void Init3D(const RenderContext* context, bool full);
    // The scene preparation: level of detail, index lists, visible set.
    void Create(const RenderContext* context) override;
    // One frame: prepares the scene when invalidated, then draws it.
    void Render(const RenderContext* context) override;

    SpaceManagerInterface& SpaceManager() { return spaceManager_; }
    // The leaf the object is filed under, or null when this tree has not
    // filed it (or filing was cut short).
    const QTNode* LeafOf(const ManagedObject* object) const;
    void AddVisibleObject(ManagedObject* object);
    void DeleteVisibleObject(ManagedObject* object);

    IDirect3DTexture8* PatchTextureAt(float x, float y, float z) const;
    int TexelX(float x) const;
    int TexelZ(float z) const;
    void AddTexture(float cx, float cz, float ou, float ov, float ew, float eh,
                    IDirect3DTexture8* source, bool rebuildMipMaps);
    void RebuildPatchMipMaps();
    // Darkens the patch texture under (x, z) by amount: one texel, or the
    // square of the given radius around it. The texture, level 0 and the
    // mip levels, takes it when the patch is drawn or UpdatePatchMipmaps is
    // called.
    void DarkenGround(float x, float z, int amount, int radius);
    // Brings every patch texture up to date with its darkened ground (before
    // the patch textures are read).
    void UpdatePatchMipmaps();
    // The ground under screen point (px, py) (the view-projection's -1..1
    // coordinates); level -1 when the point is not over the terrain.
    struct GroundPoint {
        float x = 0, z = 0;
        int level = -1;
    };
    GroundPoint ScreenToGround(float px, float py) const;

    QTNodeRoot* Root() const { return root_.get(); }
    TerrainInterface* Terrain() const { return terrain_; }
    const RenderContext* Context() const { return context_; }
    int PatchLevel() const { return patchLevel_; }
    int MaxDepth() const { return maxDepth_; }
    float Size() const { return size_; }
    const std::vector<TextureGroup>& VisibleModels() const { return visibleModels_; }
    const GrowableArray<Renderable*>& RenderList() const { return renderList_; }
    SectionProfile& Profile() { return profile_; }
    IDirect3DTexture8* TerrainTexture() const { return terrainTexture_; }
    IDirect3DTexture8* DetailTexture() const { return detailTexture_; }

    // Used by the nodes while the scene is prepared.
    void AppendToRenderList(Renderable* patch) { renderList_.Append(patch); }
    // The slot of the node at (column, row) of level, from the root's 0 to
    // the deepest level; the nodes take theirs when they are made.
    QTNodeSlot& SlotOf(int level, int column, int row) {
        return slots_[SlotIndex(level, column, row)];
    }
    const RenderContext* SceneContext() const { return sceneContext_ ? sceneContext_ : context_; }

  private:
    void PlanPatchTextures();
    void CollectPatchRects(const QTNode* node, std::vector<PatchRect>& rects) const;
    void FetchTextures(const RenderContext* context);
    void PrepareScene(const RenderContext* context);
    void DrawPatches(const RenderContext* context);
    void DrawVisibleModels(const RenderContext* context, int& step, const char*& textureName);
    const QTNode* FindPatchNode(float x, float z) const;
    // The patch under (x, z), or null.
    QTNodeTerraTex* PatchNodeAt(float x, float z) const;
    void IndexPatches();
    const QTNode* DescendToPatch(float x, float z) const;
    static size_t LevelStart(int level) { return ((size_t(1) << (2 * level)) - 1) / 3; }
    // The slots of the nodes on the path to the leaf at (column, row) of
    // the deepest level, from the patch level (at 0) down: the column and
    // row halve once a level up.
    void PathSlots(int column, int row, QTNodeSlot** path) {
        for (int k = pathLevels_ - 1; k >= 0; --k, column >>= 1, row >>= 1)
            path[k] = pathSlots_[k] + (size_t(row) << (patchLevel_ + k)) + size_t(column);
    }
    static size_t SlotIndex(int level, int column, int row) {
        return LevelStart(level) + (size_t(row) << level) + size_t(column);
    }
    // The leaves of the built tree and their bounds, which filing routes by.
    void IndexRoutes(QTNode* node);
    // The deepest level's column (or row) holding a coordinate on the
    // terrain, given the leaves' bounds along that axis: the one whose
    // range holds it, open below except for the first, which is where the
    // descent from the root by the midlines takes it (a point on a midline
    // goes to the low side). A guess from the coordinate's offset, then a
    // step or two to the leaf whose bounds confirm it.
    struct LeafAxis {
        float first = 0;
        float scale = 0;
        int last = 0;
        const float* low = nullptr;
        const float* high = nullptr;
        int Of(float v) const {
            float guess = (v - first) * scale;
            int i = guess < 0 ? 0 : (guess >= float(last) ? last : int(guess));
            while (i > 0 && !(v > low[i])) --i;
            while (i < last && v > high[i]) ++i;
            return i;
        }
    };
    void FileObject(ManagedObject* object);
    void WithdrawObject(ManagedObject* object);
    void Withdraw(QTFiling* filing);
    // One stage of asking for the lines withdrawing object will touch (see
    // SpaceManagerInterface::PrefetchRemove).
    void PrefetchWithdrawal(const ManagedObject* object, int stage);
    void Refile(ManagedObject* object, QTFiling* filing);
    // The leaf an object was filed down to, and its bounds, which tell
    // whether a move leaves it.
    void RecordLeaf(QTFiling* filing, int column, int row) const;
    void ClearVisibleSet();
    // Searches every group for an instance listed more than once.
    int DeleteEveryListing(RenderableModel* instance);
    void IndexVisibleSet();
    // Texel index across the whole terrain; false when not representable.
    bool GlobalTexel(float coordinate, int& texel) const;
    // A coordinate's global texel, when it has one, along one axis.
    struct AxisTexel {
        bool valid = false;
        int texel = 0;
        float coordinate = 0;
    };
    AxisTexel AxisTexelOf(float coordinate) const;
    const QTNode* FindPatchNode(AxisTexel x, AxisTexel z) const;
    const QTNode* PatchAtTexels(bool validX, int texelX, float x, bool validZ, int texelZ,
                                float z) const;
    QTNodeTerraTex* PatchNodeAt(AxisTexel x, AxisTexel z) const;

    // Every node's slot, level after level, each level row by row.
    std::unique_ptr<QTNodeSlot[]> slots_;
    // The first slot of each level from the patch level down, and their
    // number: the levels that list objects.
    QTNodeSlot* pathSlots_[QTFiling::kMaxLevels] = {};
    int pathLevels_ = 0;
    std::unique_ptr<QTNodeRoot> root_;
    // The deepest level's nodes, row by row, and their bounds by column and
    // by row. The children of a node meet at its midlines exactly, so the
    // bounds of the leaves are every midline of the tree: the leaf under a
    // point gives the node of every level above it, by its column and row
    // halved once a level.
    std::vector<QTNode*> leaves_;
    std::vector<float> leafMinX_, leafMaxX_, leafMinZ_, leafMaxZ_;
    LeafAxis leafColumns_, leafRows_;
    IDirect3DTexture8* terrainTexture_ = nullptr;
    IDirect3DTexture8* detailTexture_ = nullptr;
    GrowableArray<Renderable*> renderList_;
    std::vector<TextureGroup> visibleModels_;
    // Where each listed instance stands in the visible set, so that it can
    // leave without a search. Groups are only appended until the set is
    // emptied, so their indexes hold.
    using VisiblePlace = QTVisiblePlaces::Place;
    QTVisiblePlaces visiblePlaces_;
    SectionProfile profile_;
    CISpaceMgr spaceManager_;
    int patchLevel_ = 3;
    int maxDepth_ = 7;
    float size_ = 2048;
    TerrainInterface* terrain_ = nullptr;
    const RenderContext* context_ = nullptr;
    const RenderContext* sceneContext_ = nullptr;
    // The patch of each patch cell, by row.
    std::vector<const QTNode*> patchAt_;
    QTFilingPool filings_;
    // Earlier filings of objects filed again without being withdrawn: their
    // entries stay until the object is withdrawn.
    std::vector<QTFiling*> earlierFilings_;
    // The withdrawals being asked for ahead: the record and path each one's
    // first reading stage found, which the later stages of the same object
    // take instead of finding them again. A few objects are in flight at a
    // time; each new one takes the oldest place.
    struct Lookahead {
        const ManagedObject* object = nullptr;
        const QTFiling* filing = nullptr;
        QTNodeSlot* path[QTFiling::kMaxLevels] = {};
    };
    static constexpr unsigned kLookaheads = 8;
    Lookahead lookaheads_[kLookaheads];
    unsigned nextLookahead_ = 0;
};

}  // namespace I3D
