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
        ClearVisibleSet();
        leafGrid_.clear();
        leaves_.clear();
        scattered_.clear();
        filings_.clear();
        root_.reset();
        root_ = std::make_unique<QTNodeRoot>(this, size_);
        root_->Link();
        leavesPerSide_ = 1 << maxDepth_;
        leafGrid_.assign(size_t(leavesPerSide_) * size_t(leavesPerSide_), nullptr);
        leaves_.reserve(leafGrid_.size());
        IndexLeaves(root_.get(), 0, 0);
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

void QuadTree::IndexLeaves(QTNode* node, int column, int row) {
    if (!node->HasChildren()) {
        leafGrid_[size_t(row) * size_t(leavesPerSide_) + size_t(column)] = node;
        leaves_.insert(node);
        return;
    }
    for (int q = 0; q < 4; ++q)
        IndexLeaves(node->children[q], 2 * column + (q & 1), 2 * row + (q >> 1));
}

QTNode* QuadTree::LeafOfHandle(const void* handle, float x, float z) const {
    if (!handle) return nullptr;
    float column = (x / size_ + 0.5f) * float(leavesPerSide_);
    float row = (z / size_ + 0.5f) * float(leavesPerSide_);
    float side = float(leavesPerSide_);
    if (column >= 0 && column < side && row >= 0 && row < side) {
        QTNode* under = leafGrid_[size_t(row) * size_t(leavesPerSide_) + size_t(column)];
        if (under == handle) return under;
    }
    if (!leaves_.count(handle)) return nullptr;
    return static_cast<QTNode*>(const_cast<void*>(handle));
}

void QuadTree::FileObject(ManagedObject* object) {
    // Filed already: its earlier entries stay where they are.
    if (object->handle && leaves_.count(object->handle)) MarkScattered(object);
    bool listed = false;
    try {
        root_->AddManagedObject(object, listed);
    } catch (...) {
        // Entries made before the error lie on a path the handle may not name.
        MarkScattered(object);
        throw;
    }
    if (!scattered_.empty() && scattered_.count(object)) return;
    const float* pos = object->GetPos();
    QTNode* leaf = LeafOfHandle(object->handle, pos[0], pos[2]);
    if (!leaf) return;  // outside the terrain: not filed
    // The object was appended last to every list on its path just now.
    Filing filing;
    for (QTNode* node = leaf; node && node->level >= patchLevel_; node = node->parent) {
        const GrowableArray<ManagedObject*>& objects = static_cast<QTNodeTerra*>(node)->objects;
        int32_t last = objects.Count() - 1;
        if (last < 0 || objects.Data()[last] != object) {
            MarkScattered(object);
            return;
        }
        filing.index[size_t(node->level - patchLevel_)] = last;
    }
    filings_[object] = filing;
}

void QuadTree::MarkScattered(ManagedObject* object) {
    scattered_.insert(object);
    filings_.erase(object);
}

// An object is listed by one node of every terrain level on the path to
// its leaf, at the place its filing remembers, so withdrawing it climbs
// from the leaf and searches no list.
void QuadTree::WithdrawObject(ManagedObject* object) {
    if (!root_) return;
    if (!scattered_.empty() && scattered_.erase(object)) {
        root_->RemoveManagedObject(object);
        IndexFilings();
        return;
    }
    const float* pos = object->GetPos();
    QTNode* leaf = LeafOfHandle(object->handle, pos[0], pos[2]);
    if (!leaf) return;
    auto found = filings_.find(object);
    Filing filing;
    bool known = found != filings_.end();
    if (known) {
        filing = found->second;
        filings_.erase(found);
    }
    bool searched = false;
    for (QTNode* node = leaf; node && node->level >= patchLevel_; node = node->parent) {
        GrowableArray<ManagedObject*>& objects = static_cast<QTNodeTerra*>(node)->objects;
        size_t k = size_t(node->level - patchLevel_);
        int32_t i = known ? filing.index[k] : -1;
        if (i < 0 || i >= objects.Count() || objects.Data()[i] != object) {
            while (objects.Remove(object)) searched = true;
            continue;
        }
        // The last element moves into the freed place.
        objects.RemoveAt(i);
        if (i < objects.Count()) {
            auto moved = filings_.find(objects.Data()[i]);
            if (moved != filings_.end()) moved->second.index[k] = i;
        }
    }
    if (searched) IndexFilings();
}

// After a search has moved entries, every filing learns its places again.
void QuadTree::IndexFilings() {
    if (filings_.empty() || !root_) return;
    IndexFilings(root_.get());
}

void QuadTree::IndexFilings(QTNode* node) {
    if (node->level >= patchLevel_) {
        const GrowableArray<ManagedObject*>& objects = static_cast<QTNodeTerra*>(node)->objects;
        for (int32_t i = 0; i < objects.Count(); ++i) {
            auto filing = filings_.find(objects.Data()[i]);
            if (filing != filings_.end())
                filing->second.index[size_t(node->level - patchLevel_)] = i;
        }
    }
    for (QTNode* child : node->children)
        if (child) IndexFilings(child);
}

void QuadTree::CISpaceMgr::Add(ManagedObject* object) {
    if (!object)
        throw IEX::TextException("QuadTree::CISpaceMgr::AddManagedObject added NULL Object");
    if (tree_->root_) tree_->FileObject(object);
}

void QuadTree::CISpaceMgr::Remove(ManagedObject* object) {
    if (!object) return;
    tree_->DeleteVisibleObject(object);
    tree_->WithdrawObject(object);
    object->handle = nullptr;
}

void QuadTree::CISpaceMgr::Update(ManagedObject* object) {
    if (!object) return;
    const float* pos = object->GetPos();
    const QTNode* leaf = tree_->LeafOfHandle(object->handle, pos[0], pos[2]);
    if (leaf && leaf->Contains(pos[0], pos[2])) return;
    Remove(object);
    Add(object);
}

void QuadTree::ClearVisibleSet() {
    visibleModels_.clear();
    visiblePlaces_.clear();
}

void QuadTree::AddVisibleObject(ManagedObject* object) {
    if (!object) throw IEX::TextException("QuadTree::AddVisibleObject added NULL Object");
    RenderableModel* instance = AsModelInstance(object);
    if (!instance) return;
    if (!instance->model) throw IEX::TextException("QuadTree::AddVisibleObject: RM->Mdl is NULL");
    size_t t = 0;
    while (t < visibleModels_.size() && visibleModels_[t].texture != instance->texture) ++t;
    if (t == visibleModels_.size()) visibleModels_.push_back(TextureGroup{instance->texture, {}});
    std::vector<ModelGroup>& models = visibleModels_[t].models;
    size_t m = 0;
    while (m < models.size() && models[m].model != instance->model) ++m;
    if (m == models.size()) models.push_back(ModelGroup{instance->model, {}});
    std::vector<RenderableModel*>& instances = models[m].instances;
    auto [place, first] = visiblePlaces_.try_emplace(
        instance, VisiblePlace{int(t), int(m), int(instances.size()), 1});
    if (!first) ++place->second.listings;
    instances.push_back(instance);
}

void QuadTree::DeleteVisibleObject(ManagedObject* object) {
    if (visiblePlaces_.empty()) return;
    RenderableModel* instance = AsModelInstance(object);
    if (!instance) return;
    auto found = visiblePlaces_.find(instance);
    if (found == visiblePlaces_.end()) return;
    auto deleteBySearch = [&] {
        if (DeleteEveryListing(instance) > 1)
            throw IEX::TextException(
                "QuadTree::DeleteVisibleObject#multiple instances of one object found in "
                "VisibleObject");
    };
    if (found->second.listings > 1) return deleteBySearch();
    // The listing is found where it was made, not under the instance's
    // current texture: one that fetched its texture after it was listed
    // must not stay behind in its old group.
    VisiblePlace place = found->second;
    auto& list =
        visibleModels_[size_t(place.textureGroup)].models[size_t(place.modelGroup)].instances;
    size_t i = size_t(place.index);
    if (i >= list.size() || list[i] != instance) {
        // The record went wrong somewhere: the search is always right.
        return deleteBySearch();
    }
    visiblePlaces_.erase(found);
    // The last element moves into the freed place.
    list[i] = list.back();
    list.pop_back();
    if (i < list.size()) visiblePlaces_[list[i]].index = int(i);
}

int QuadTree::DeleteEveryListing(RenderableModel* instance) {
    int removed = 0;
    for (TextureGroup& textureGroup : visibleModels_)
        for (ModelGroup& modelGroup : textureGroup.models) {
            auto& list = modelGroup.instances;
            for (size_t i = 0; i < list.size();) {
                if (list[i] != instance) {
                    ++i;
                    continue;
                }
                list[i] = list.back();
                list.pop_back();
                ++removed;
            }
        }
    IndexVisibleSet();
    return removed;
}

void QuadTree::IndexVisibleSet() {
    visiblePlaces_.clear();
    for (size_t t = 0; t < visibleModels_.size(); ++t)
        for (size_t m = 0; m < visibleModels_[t].models.size(); ++m) {
            const auto& list = visibleModels_[t].models[m].instances;
            for (size_t i = 0; i < list.size(); ++i) {
                auto [place, first] =
                    visiblePlaces_.try_emplace(list[i], VisiblePlace{int(t), int(m), int(i), 1});
                if (!first) ++place->second.listings;
            }
        }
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

void QuadTree::UpdatePatchMipmaps() {
    if (root_) root_->UpdatePatchMipmaps();
}

QTNodeTerraTex* QuadTree::PatchNodeAt(float x, float z) const {
    const QTNode* node = FindPatchNode(x, z);
    // The tree owns its nodes; the search is shared with the const readers.
    return node ? const_cast<QTNodeTerraTex*>(static_cast<const QTNodeTerraTex*>(node)) : nullptr;
}

void QuadTree::DarkenGround(float x, float z, int amount, int radius) {
    QTNodeTerraTex* patch = PatchNodeAt(x, z);
    if (!patch || !patch->patchTexture) return;
    if (radius > 0)
        patch->pendingMipmaps.BrightnessArea(patch->patchTexture, TexelX(x), TexelZ(z), radius,
                                             -amount);
    else
        patch->pendingMipmaps.Brightness(patch->patchTexture, TexelX(x), TexelZ(z), -amount);
}

}  // namespace I3D
