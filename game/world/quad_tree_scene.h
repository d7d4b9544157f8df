/*
 * Implements the world's scene interface on top of one quad tree, mostly by passing each call
 * straight on. Loads, Build and Init3D use the context stored at construction, while Render draws
 * with the one it is given. The tree goes with the scene, but the static caches outlast it.
 */
#pragma once
// The world's drawn scene: the quad tree over the terrain, the texture
// manager for pictures and the process-wide model caches.

#include "engine/scene/quad_tree.h"
#include "game/world/model_cache.h"
#include "game/world/tree_model.h"
#include "game/world/world_scene.h"

namespace I3D {
struct RenderContext;
}

namespace IGAME {

class QuadTreeScene : public WorldScene {
  public:
    // context must outlive the scene.
    explicit QuadTreeScene(const I3D::RenderContext& context) : context_(context) {}

    void* GetModel(const char* path) override;
    const char* GetTextureName(void* model) override;
    void* GetTexture(const char* path) override;

    void Build(I3D::TerrainInterface& terrain) override;
    // Never null: it points into the scene's own tree, so whatever registers here must leave
    // before the scene is destroyed.
    I3D::SpaceManagerInterface* SpaceManager() override { return &tree_.SpaceManager(); }
    void AddTexture(float cx, float cz, float ou, float ov, float ew, float eh,
                    IDirect3DTexture8* source, bool rebuildMipMaps) override;
    void RebuildPatchMipMaps() override { tree_.RebuildPatchMipMaps(); }
    IDirect3DTexture8* LoadStampTexture(const char* path) override;
    void ReleaseTexture(IDirect3DTexture8* texture) override;
    uint64_t DeviceGeneration() override;
    void Init3D(bool full) override { tree_.Init3D(&context_, full); }
    void DarkenGround(float x, float z, int amount, int radius) override;
    void* GetTreeModel(const char* path) override;
    void* GetTreeTexture(const char* path, const char* alphaPath) override;
    void Render(const I3D::RenderContext& context) override { tree_.Render(&context); }
    void ViewChanged() override { tree_.Invalidate(); }
    bool GroundUnder(float x, float y, I3D::Vector2& ground) override;

    I3D::QuadTree& Tree() { return tree_; }

    static ModelCache<I3D::Model>& UnitModels();
    static ModelCache<TreeModel>& TreeModels();

  private:
    // A reference and not a copy, so a device replaced in the context is picked up by the next
    // call that reads it.
    const I3D::RenderContext& context_;
    I3D::QuadTree tree_;
};

}  // namespace IGAME
