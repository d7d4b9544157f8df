#pragma once
// What the world asks of the scene it draws: files for the objects to draw,
// pictures stamped into the ground textures, the ground marks of units, and
// models and textures by file name. The quad tree provides it for a drawn
// world; a world without a device uses the empty scene, which files nothing
// and loads nothing, so that the battle runs the same without a display.

#include "engine/scene/managed_object.h"
#include "game/units/model_source.h"

class IDirect3DTexture8;

namespace I3D {
class TerrainInterface;
struct RenderContext;
struct Vector2;
}  // namespace I3D

namespace IGAME {

class WorldScene : public ModelSource {
  public:
    // Rebuilds the scene over the terrain of a new world.
    virtual void Build(I3D::TerrainInterface& terrain) = 0;
    // Where units, trees, projectiles and effects file what is drawn.
    virtual I3D::SpaceManagerInterface* SpaceManager() = 0;
    // Stamps extent (ew, eh) of source, from texel offset (ou, ov), into the
    // ground with its corner at (cx, cz).
    virtual void AddTexture(float cx, float cz, float ou, float ov, float ew, float eh,
                            IDirect3DTexture8* source, bool rebuildMipMaps) = 0;
    virtual void RebuildPatchMipMaps() = 0;
    // A picture to stamp, loaded without the texture cache (alpha from the
    // colour key); raises the texture manager's error when it cannot.
    virtual IDirect3DTexture8* LoadStampTexture(const char* path) = 0;
    virtual void ReleaseTexture(IDirect3DTexture8* texture) = 0;
    // The generation of the device the stamp textures belong to (0 for
    // none): a new device may sit at the address of the old one.
    virtual uint64_t DeviceGeneration() = 0;
    // Re-creates the scene's device resources (full: after a device reset).
    virtual void Init3D(bool full) = 0;
    virtual void DarkenGround(float x, float z, int amount, int radius) = 0;
    // The shared model of a tree kind (drawn with its own alpha-tested batch
    // states), from the tree model cache; raises the model loader's error.
    virtual void* GetTreeModel(const char* path) = 0;
    // A tree texture with its alpha bitmap, from the texture cache.
    virtual void* GetTreeTexture(const char* path, const char* alphaPath) = 0;
    // Draws the scene for the context's view.
    virtual void Render(const I3D::RenderContext&) {}
    // The camera moved: what is visible must be found again.
    virtual void ViewChanged() {}
    // The ground point (x, z) under a screen point of the last view the
    // scene was given; false when the scene cannot tell.
    virtual bool GroundUnder(float, float, I3D::Vector2&) { return false; }
};

// Files nothing, loads nothing.
class EmptyWorldScene : public WorldScene {
  public:
    class NoSpaceManager : public I3D::SpaceManagerInterface {
      public:
        void Add(I3D::ManagedObject*) override {}
        void Remove(I3D::ManagedObject*) override {}
        void Update(I3D::ManagedObject*) override {}
    };

    void* GetModel(const char*) override { return nullptr; }
    const char* GetTextureName(void*) override { return ""; }
    void* GetTexture(const char*) override { return nullptr; }
    void Build(I3D::TerrainInterface&) override {}
    I3D::SpaceManagerInterface* SpaceManager() override { return &files_; }
    void AddTexture(float, float, float, float, float, float, IDirect3DTexture8*, bool) override {}
    void RebuildPatchMipMaps() override {}
    IDirect3DTexture8* LoadStampTexture(const char*) override { return nullptr; }
    void ReleaseTexture(IDirect3DTexture8*) override {}
    uint64_t DeviceGeneration() override { return 0; }
    void Init3D(bool) override {}
    void DarkenGround(float, float, int, int) override {}
    void* GetTreeModel(const char*) override { return nullptr; }
    void* GetTreeTexture(const char*, const char*) override { return nullptr; }

  private:
    NoSpaceManager files_;
};

}  // namespace IGAME
