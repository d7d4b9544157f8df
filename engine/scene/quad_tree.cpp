#include "engine/scene/quad_tree.h"

#include <cmath>

#include "engine/core/exceptions.h"
#include "engine/resources/texture_manager.h"

namespace I3D {

namespace {

const char* const kSectionNames[7] = {
    "ClearSubdivisions", "Visibility",      "BalaceSubTrees", "CreateScene",
    "ObjectsRnd",        "Managed Objects", "Water"};

// Vertex grids are addressed with 16-bit indices: at most 2^7 + 1 vertices
// per patch side.
constexpr int kMaxPatchDepth = 7;

RenderableModel* AsModelInstance(ManagedObject* object) {
    return dynamic_cast<RenderableModel*>(object);
}

}  // namespace

QuadTree::QuadTree() : spaceManager_(this) {}

QuadTree::~QuadTree() = default;

void QuadTree::Create(const QuadTreeDesc& desc) {
    try {
        if (desc.patchLevel < 1 || desc.maxDepth < desc.patchLevel ||
            desc.maxDepth - desc.patchLevel + 1 > kMaxPatchDepth || !(desc.size > 0) ||
            !desc.terrain)
            IEX::ThrowText("QuadTree::Create: unsupported tree (patch level %d, depth %d)",
                           desc.patchLevel, desc.maxDepth);
        patchLevel_ = desc.patchLevel;
        maxDepth_ = desc.maxDepth;
        size_ = desc.size;
        terrain_ = desc.terrain;
        context_ = desc.context;
        for (int i = 0; i < 7; ++i) {
            profile_.Name(i, kSectionNames[i]);
            profile_.Reset(i);
        }
        renderList_.SetCount(0);
        visibleModels_.clear();
        root_.reset();
        root_ = std::make_unique<QTNodeRoot>(this, size_);
        root_->Link();
        FetchTextures(context_);
        Invalidate();
    } catch (const IEX::TextException&) {
        throw;
    } catch (...) {
        throw IEX::TextException("QuadTree::Create#new QTNodeRoot");
    }
}

void QuadTree::FetchTextures(const RenderContext* context) {
    if (!context || !context->device) return;
    terrainTexture_ = TextureManager::GetTexture(*context, kTerrainTextureName, nullptr, 0);
    detailTexture_ =
        TextureManager::GetTexture(*context, kDetailTextureName, nullptr, kDetailTextureFlags);
}

void QuadTree::Init3D(const RenderContext* context, bool full) {
    if (context) context_ = context;
    FetchTextures(context_);
    if (full && root_) root_->Restore(context_, true);
    Invalidate();
}

// ---------------------------------------------------------------- filing

void QuadTree::CISpaceMgr::Add(ManagedObject* object) {
    if (!object)
        throw IEX::TextException("QuadTree::CISpaceMgr::AddManagedObject added NULL Object");
    if (!tree_->root_) return;
    bool listed = false;
    tree_->root_->AddManagedObject(object, listed);
}

void QuadTree::CISpaceMgr::Remove(ManagedObject* object) {
    if (!object) return;
    tree_->DeleteVisibleObject(object);
    if (tree_->root_) tree_->root_->RemoveManagedObject(object);
    object->handle = nullptr;
}

void QuadTree::CISpaceMgr::Update(ManagedObject* object) {
    if (!object) return;
    const QTNode* leaf = static_cast<const QTNode*>(object->handle);
    const float* pos = object->GetPos();
    if (leaf && leaf->Contains(pos[0], pos[2])) return;
    Remove(object);
    Add(object);
}

void QuadTree::AddVisibleObject(ManagedObject* object) {
    if (!object) throw IEX::TextException("QuadTree::AddVisibleObject added NULL Object");
    RenderableModel* instance = AsModelInstance(object);
    if (!instance) return;
    if (!instance->model) throw IEX::TextException("QuadTree::AddVisibleObject: RM->Mdl is NULL");
    TextureGroup* textureGroup = nullptr;
    for (TextureGroup& group : visibleModels_)
        if (group.texture == instance->texture) {
            textureGroup = &group;
            break;
        }
    if (!textureGroup) {
        visibleModels_.push_back(TextureGroup{instance->texture, {}});
        textureGroup = &visibleModels_.back();
    }
    ModelGroup* modelGroup = nullptr;
    for (ModelGroup& group : textureGroup->models)
        if (group.model == instance->model) {
            modelGroup = &group;
            break;
        }
    if (!modelGroup) {
        textureGroup->models.push_back(ModelGroup{instance->model, {}});
        modelGroup = &textureGroup->models.back();
    }
    modelGroup->instances.push_back(instance);
}

void QuadTree::DeleteVisibleObject(ManagedObject* object) {
    RenderableModel* instance = AsModelInstance(object);
    if (!instance) return;
    // Every group is searched, not only the one of the instance's current
    // texture and model: an instance that fetched its texture after it was
    // listed must not stay behind in its old group once it is withdrawn.
    int removed = 0;
    for (TextureGroup& textureGroup : visibleModels_)
        for (ModelGroup& modelGroup : textureGroup.models) {
            auto& list = modelGroup.instances;
            for (size_t i = 0; i < list.size();) {
                if (list[i] != instance) {
                    ++i;
                    continue;
                }
                // The last element moves into the freed place.
                list[i] = list.back();
                list.pop_back();
                ++removed;
            }
        }
    if (removed > 1)
        throw IEX::TextException(
            "QuadTree::DeleteVisibleObject#multiple instances of one object found in "
            "VisibleObject");
}

// ---------------------------------------------------------------- texels

bool QuadTree::GlobalTexel(float coordinate, int& texel) const {
    float patches = float(1 << patchLevel_);
    float g = (coordinate / size_ + 0.5f) * patches * kPatchTexels - 1;
    if (!(std::fabs(g) < 1.0e9f)) return false;
    texel = int(g);
    return true;
}

int QuadTree::TexelX(float x) const {
    int g;
    if (!GlobalTexel(x, g)) return -1;  // never a texel of any patch
    return g % kPatchTexels;
}

int QuadTree::TexelZ(float z) const {
    int g;
    if (!GlobalTexel(z, g)) return -1;
    return kPatchTexels - 1 - g % kPatchTexels;
}

const QTNode* QuadTree::FindPatchNode(float x, float z) const {
    if (!root_) return nullptr;
    int gx, gz;
    int last = (1 << patchLevel_) - 1;
    int px = GlobalTexel(x, gx) ? gx / kPatchTexels : (x > 0 ? last : 0);
    int pz = GlobalTexel(z, gz) ? gz / kPatchTexels : (z > 0 ? last : 0);
    px = px < 0 ? 0 : (px > last ? last : px);
    pz = pz < 0 ? 0 : (pz > last ? last : pz);
    float cx = float(px * kPatchTexels + kPatchTexels / 2) - size_ / 2;
    float cz = float(pz * kPatchTexels + kPatchTexels / 2) - size_ / 2;
    const QTNode* node = root_.get();
    if (!node->Contains(cx, cz)) return nullptr;
    while (node->level < patchLevel_) {
        const QTNode* next = nullptr;
        for (const QTNode* child : node->children)
            if (child && child->Contains(cx, cz)) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        node = next;
    }
    return node;
}

IDirect3DTexture8* QuadTree::PatchTextureAt(float x, float /*y*/, float z) const {
    const QTNode* node = FindPatchNode(x, z);
    return node ? static_cast<const QTNodeTerraTex*>(node)->patchTexture : nullptr;
}

void QuadTree::RebuildPatchMipMaps() {
    if (root_) root_->RebuildPatchMipMaps();
}

}  // namespace I3D
