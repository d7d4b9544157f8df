/*
 * Turns the world's requests for models, textures, ground points and ground marks into calls on
 * the quad tree, the texture manager and two model caches. The context given at construction
 * supplies the device for the loads, and models leave as untyped pointers. GroundUnder finds no
 * point while the tree has no root, so Build has to come first.
 */
#include "game/world/quad_tree_scene.h"

#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/render_context.h"
#include "engine/resources/texture_manager.h"

namespace IGAME {

// Kept apart from TreeModels because the cached type decides which BeginBatch and EndBatch a model
// runs.
ModelCache<I3D::Model>& QuadTreeScene::UnitModels() {
    static ModelCache<I3D::Model> cache;
    return cache;
}

ModelCache<TreeModel>& QuadTreeScene::TreeModels() {
    static ModelCache<TreeModel> cache;
    return cache;
}

void* QuadTreeScene::GetModel(const char* path) {
    return UnitModels().Get(context_, path);
}

// The cast is unchecked, so model must be null or a pointer that GetModel returned. The text
// belongs to the cached model; the caller must not free it.
const char* QuadTreeScene::GetTextureName(void* model) {
    return model ? static_cast<I3D::Model*>(model)->textureName.c_str() : "";
}

void* QuadTreeScene::GetTexture(const char* path) {
    return I3D::TextureManager::GetTexture(context_, path, nullptr, 0);
}

// Leaves ground as it was when it returns false. The world's z goes into the second component.
bool QuadTreeScene::GroundUnder(float x, float y, I3D::Vector2& ground) {
    if (!tree_.Root()) return false;
    I3D::QuadTree::GroundPoint p = tree_.ScreenToGround(x, y);
    ground = {p.x, p.z};
    return true;
}

void QuadTreeScene::Build(I3D::TerrainInterface& terrain) {
    I3D::QuadTreeDesc desc;
    desc.patchLevel = 3;
    desc.maxDepth = 7;
    desc.size = terrain.GetSize();
    desc.terrain = &terrain;
    desc.context = &context_;
    tree_.Create(desc);
}

void QuadTreeScene::AddTexture(float cx, float cz, float ou, float ov, float ew, float eh,
                               IDirect3DTexture8* source, bool rebuildMipMaps) {
    tree_.AddTexture(cx, cz, ou, ov, ew, eh, source, rebuildMipMaps);
}

IDirect3DTexture8* QuadTreeScene::LoadStampTexture(const char* path) {
    return I3D::TextureManager::Load(context_.device, path, nullptr, I3D::AlphaColorKeyZero);
}

void QuadTreeScene::ReleaseTexture(IDirect3DTexture8* texture) {
    if (texture) texture->Release();
}

uint64_t QuadTreeScene::DeviceGeneration() {
    return context_.device ? context_.device->GetGeneration() : 0;
}

// Tracks, craters and scorch marks darken the patch texture under the point.
void QuadTreeScene::DarkenGround(float x, float z, int amount, int radius) {
    tree_.DarkenGround(x, z, amount, radius);
}

void* QuadTreeScene::GetTreeModel(const char* path) {
    return TreeModels().Get(context_, path);
}

void* QuadTreeScene::GetTreeTexture(const char* path, const char* alphaPath) {
    using namespace I3D;
    return TextureManager::GetTexture(context_, path, alphaPath,
                                      AlphaCCBilinearOptimize | MipMapIgnoreAlpha0 | MipMapAlpha60);
}

}  // namespace IGAME
