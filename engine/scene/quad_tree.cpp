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
static_assert(QTFiling::kMaxLevels >= kMaxPatchDepth, "a filing holds a place per level");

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
        filings_.Clear();
        // Their paths point into the slots, which are made again.
        for (Lookahead& lookahead : lookaheads_) lookahead = Lookahead{};
        earlierFilings_.clear();
        patchAt_.clear();
        root_.reset();
        slots_ = std::make_unique<QTNodeSlot[]>(LevelStart(maxDepth_ + 1));
        pathLevels_ = maxDepth_ - patchLevel_ + 1;
        for (int k = 0; k < pathLevels_; ++k) pathSlots_[k] = &slots_[LevelStart(patchLevel_ + k)];
        root_ = std::make_unique<QTNodeRoot>(this, size_);
        IndexRoutes(root_.get());
        PlanPatchTextures();
        struct PlanEnd {
            const TerrainInterface* terrain;
            ~PlanEnd() { terrain->PlanPatchTextures({}); }  // also when linking fails
        } planEnd{terrain_};
        root_->Link();
        IndexPatches();
        FetchTextures(context_);
        Invalidate();
    } catch (const IEX::TextException&) {
        throw;
    } catch (...) {
        throw IEX::TextException("QuadTree::Create#new QTNodeRoot");
    }
}

// Linking paints every patch, depth first: the terrain is told the order so
// it can paint a few at a time side by side.
void QuadTree::PlanPatchTextures() {
    std::vector<PatchRect> rects;
    if (context_ && context_->device) CollectPatchRects(root_.get(), rects);
    terrain_->PlanPatchTextures(std::move(rects));
}

void QuadTree::CollectPatchRects(const QTNode* node, std::vector<PatchRect>& rects) const {
    if (!node) return;
    if (node->level == patchLevel_) {
        rects.push_back(
            {node->bounds.minX, node->bounds.minZ, node->bounds.maxX, node->bounds.maxZ});
        return;
    }
    for (const QTNode* child : node->children) CollectPatchRects(child, rects);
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

void QuadTree::IndexRoutes(QTNode* node) {
    const size_t side = size_t(1) << maxDepth_;
    if (node->level == 0) {
        leaves_.assign(side * side, nullptr);
        for (auto* bounds : {&leafMinX_, &leafMaxX_, &leafMinZ_, &leafMaxZ_})
            bounds->assign(side, 0);
    }
    const Bounds& b = node->bounds;
    if (!node->HasChildren()) {
        leaves_[size_t(node->row) * side + size_t(node->column)] = node;
        leafMinX_[size_t(node->column)] = b.minX;
        leafMaxX_[size_t(node->column)] = b.maxX;
        leafMinZ_[size_t(node->row)] = b.minZ;
        leafMaxZ_[size_t(node->row)] = b.maxZ;
        return;
    }
    for (QTNode* child : node->children) IndexRoutes(child);
    if (node->level != 0) return;
    const int last = int(side) - 1;
    leafColumns_ =
        LeafAxis{b.minX, float(side) / (b.maxX - b.minX), last, leafMinX_.data(), leafMaxX_.data()};
    leafRows_ =
        LeafAxis{b.minZ, float(side) / (b.maxZ - b.minZ), last, leafMinZ_.data(), leafMaxZ_.data()};
}

const QTNode* QuadTree::LeafOf(const ManagedObject* object) const {
    const QTFiling* filing = object ? filings_.Of(object) : nullptr;
    if (!filing) return nullptr;
    size_t side = size_t(1) << maxDepth_;
    return leaves_[size_t(filing->row) * side + size_t(filing->column)];
}

// Every node from the patch level down to the leaf under the object lists
// it; the first of them that is drawn (visible and not subdivided, as the
// scene step finds it) also puts it into the visible set. Deeper nodes may
// carry stale flags from an earlier scene. Of the four children of a node
// the point goes to the first, in order, whose closed range holds it, so a
// point on a midline goes to the low side.
void QuadTree::FileObject(ManagedObject* object) {
    const float* pos = object->GetPos();
    float x = pos[0], z = pos[2];
    if (!root_->Contains(x, z)) return;  // outside the terrain: not filed
    // Filed already: the earlier entries stay where they are.
    if (QTFiling* earlier = filings_.Of(object)) earlierFilings_.push_back(earlier);
    QTFiling* filing = filings_.Make(object);
    object->handle = filing;
    bool listed = false;
    const int column = leafColumns_.Of(x), row = leafRows_.Of(z);
    QTNodeSlot* path[QTFiling::kMaxLevels];
    PathSlots(column, row, path);
    for (int k = 0; k < pathLevels_; ++k) {
        QTNodeSlot& slot = *path[k];
        filing->index[k] = slot.objects.Count();
        slot.objects.Append(QTListing{object, filing});
        if (!listed && (slot.flags & Visible) && !(slot.flags & Subdivided)) {
            listed = true;
            object->SetVisible(true);
            AddVisibleObject(object);
        }
    }
    RecordLeaf(filing, column, row);
}

void QuadTree::RecordLeaf(QTFiling* filing, int column, int row) const {
    filing->column = column;
    filing->row = row;
    filing->minX = leafMinX_[size_t(column)];
    filing->maxX = leafMaxX_[size_t(column)];
    filing->minZ = leafMinZ_[size_t(row)];
    filing->maxZ = leafMaxZ_[size_t(row)];
}

void QuadTree::WithdrawObject(ManagedObject* object) {
    if (QTFiling* filing = filings_.Of(object)) Withdraw(filing);
    for (size_t i = 0; i < earlierFilings_.size();) {
        QTFiling* earlier = earlierFilings_[i];
        if (earlier->object != object) {
            ++i;
            continue;
        }
        Withdraw(earlier);
        earlierFilings_[i] = earlierFilings_.back();
        earlierFilings_.pop_back();
    }
}

// Climbs from the leaf that lists the object to the patch level, taking its
// entry out of each list by the place its filing remembers.
void QuadTree::Withdraw(QTFiling* filing) {
    QTNodeSlot* path[QTFiling::kMaxLevels];
    PathSlots(filing->column, filing->row, path);
    for (int k = pathLevels_ - 1; k >= 0; --k) {
        GrowableArray<QTListing>& objects = path[k]->objects;
        int32_t i = filing->index[k];
        if (i < 0 || i >= objects.Count() || objects.Data()[i].filing != filing) continue;
        // The last element moves into the freed place.
        int32_t last = objects.Count() - 1;
        objects.RemoveAt(i);
        if (i != last) objects.Data()[i].filing->index[k] = i;
        // Shells, dust and planes pass through nearly every node from the
        // patch level down over a long battle.
        objects.ReleaseIfEmpty();
    }
    filings_.Free(filing);
}

// The lines of a withdrawal, in the order each becomes known: the record
// (from the handle), the slots of the path (from the record's leaf), the
// object's entry and the last entry of each list (from the slots), and the
// record of each last entry, which the withdrawal moves and corrects. A
// list that changes before the object's turn only makes a guess wrong. The
// record and path the slots' stage finds are kept for the two stages after
// it, instead of being found again.
void QuadTree::PrefetchWithdrawal(const ManagedObject* object, int stage) {
    static_assert(SpaceManagerInterface::kRemoveStages == 4, "a stage for each link");
    if (stage == 3) {
        // Prefetching never faults, whatever the handle holds.
        __builtin_prefetch(object->handle);
        return;
    }
    const int levels = pathLevels_;
    if (stage == 2) {
        const QTFiling* filing = filings_.Of(object);
        if (!filing) return;
        Lookahead& ahead = lookaheads_[nextLookahead_];
        nextLookahead_ = (nextLookahead_ + 1) % kLookaheads;
        ahead.object = object;
        ahead.filing = filing;
        PathSlots(filing->column, filing->row, ahead.path);
        for (int k = 0; k < levels; ++k) __builtin_prefetch(ahead.path[k]);
        return;
    }
    // The newest place of the object, should it have come twice.
    const Lookahead* ahead = nullptr;
    for (unsigned n = 1; n <= kLookaheads && !ahead; ++n) {
        const Lookahead& candidate = lookaheads_[(nextLookahead_ + kLookaheads - n) % kLookaheads];
        if (candidate.object == object) ahead = &candidate;
    }
    // A record freed or given to another object since asks for nothing; one
    // filed again elsewhere only makes the guess wrong (the slots it names
    // live until the tree is built again, which forgets every place here),
    // and every place is checked against its list before it is read.
    if (!ahead || ahead->filing->object != object) return;
    const QTFiling* filing = ahead->filing;
    for (int k = 0; k < levels; ++k) {
        const GrowableArray<QTListing>& objects = ahead->path[k]->objects;
        const int32_t i = filing->index[k], count = objects.Count();
        if (i < 0 || i >= count) continue;
        const QTListing* last = objects.Data() + count - 1;
        if (stage == 1) {
            __builtin_prefetch(objects.Data() + i, 1);
            __builtin_prefetch(last, 1);
        } else {
            __builtin_prefetch(last->filing, 1);
        }
    }
}

void QuadTree::CISpaceMgr::PrefetchRemove(const ManagedObject* object, int stage) {
    if (object && tree_->root_) tree_->PrefetchWithdrawal(object, stage);
}

// Withdrawing the object and filing it again, in one walk and with the
// same record: every list ends as it would have. A list of a node on both
// the old and the new path would have its last entry moved into the
// object's place and the object appended, which is the two swapping
// places; the other lists lose or gain the object as before. The position
// is on the terrain and the object was filed once.
void QuadTree::Refile(ManagedObject* object, QTFiling* filing) {
    const float* pos = object->GetPos();
    float x = pos[0], z = pos[2];
    const int levels = pathLevels_;
    QTNodeSlot* slots[QTFiling::kMaxLevels];
    QTNodeSlot* oldSlots[QTFiling::kMaxLevels];
    const int column = leafColumns_.Of(x), row = leafRows_.Of(z);
    PathSlots(column, row, slots);
    PathSlots(filing->column, filing->row, oldSlots);
    QTListing entry{object, filing};
    for (int k = levels - 1; k >= 0; --k) {
        GrowableArray<QTListing>& old = oldSlots[k]->objects;
        GrowableArray<QTListing>& now = slots[k]->objects;
        int32_t i = filing->index[k];
        bool listed = i >= 0 && i < old.Count() && old.Data()[i].filing == filing;
        if (&old == &now && listed) {
            int32_t last = now.Count() - 1;
            if (i != last) {
                now.Data()[i] = now.Data()[last];
                now.Data()[i].filing->index[k] = i;
                now.Data()[last] = entry;
                filing->index[k] = last;
            }
            continue;
        }
        if (listed) {
            int32_t last = old.Count() - 1;
            old.RemoveAt(i);
            if (i != last) old.Data()[i].filing->index[k] = i;
            old.ReleaseIfEmpty();
        }
        filing->index[k] = now.Count();
        now.Append(entry);
    }
    for (int k = 0; k < levels; ++k) {
        uint32_t flags = slots[k]->flags;
        if ((flags & Visible) && !(flags & Subdivided)) {
            object->SetVisible(true);
            AddVisibleObject(object);
            break;
        }
    }
    RecordLeaf(filing, column, row);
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

// An object still inside its leaf stays filed as it is; its filing holds
// the leaf's bounds, so that the check reads no node.
void QuadTree::CISpaceMgr::Update(ManagedObject* object) {
    if (!object) return;
    const float* pos = object->GetPos();
    QTFiling* filing = tree_->filings_.Of(object);
    if (filing && filing->LeafContains(pos[0], pos[2])) return;
    if (filing && tree_->earlierFilings_.empty() && tree_->root_ &&
        tree_->root_->Contains(pos[0], pos[2])) {
        tree_->DeleteVisibleObject(object);
        tree_->Refile(object, filing);
        return;
    }
    Remove(object);
    Add(object);
}

void QuadTree::ClearVisibleSet() {
    visibleModels_.clear();
    visiblePlaces_.Clear();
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
    auto [place, first] =
        visiblePlaces_.TryEmplace(instance, VisiblePlace{int(t), int(m), int(instances.size()), 1});
    if (!first) ++place->listings;
    instances.push_back(instance);
}

void QuadTree::DeleteVisibleObject(ManagedObject* object) {
    if (visiblePlaces_.Empty()) return;
    RenderableModel* instance = AsModelInstance(object);
    if (!instance) return;
    VisiblePlace* found = visiblePlaces_.Find(instance);
    if (!found) return;
    auto deleteBySearch = [&] {
        if (DeleteEveryListing(instance) > 1)
            throw IEX::TextException(
                "QuadTree::DeleteVisibleObject#multiple instances of one object found in "
                "VisibleObject");
    };
    if (found->listings > 1) return deleteBySearch();
    // The listing is found where it was made, not under the instance's
    // current texture: one that fetched its texture after it was listed
    // must not stay behind in its old group.
    VisiblePlace place = *found;
    auto& list =
        visibleModels_[size_t(place.textureGroup)].models[size_t(place.modelGroup)].instances;
    size_t i = size_t(place.index);
    if (i >= list.size() || list[i] != instance) {
        // The record went wrong somewhere: the search is always right.
        return deleteBySearch();
    }
    visiblePlaces_.Erase(instance);
    // The last element moves into the freed place.
    list[i] = list.back();
    list.pop_back();
    if (i < list.size()) visiblePlaces_.TryEmplace(list[i], VisiblePlace{}).first->index = int(i);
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
    visiblePlaces_.Clear();
    for (size_t t = 0; t < visibleModels_.size(); ++t)
        for (size_t m = 0; m < visibleModels_[t].models.size(); ++m) {
            const auto& list = visibleModels_[t].models[m].instances;
            for (size_t i = 0; i < list.size(); ++i) {
                auto [place, first] =
                    visiblePlaces_.TryEmplace(list[i], VisiblePlace{int(t), int(m), int(i), 1});
                if (!first) ++place->listings;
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

QuadTree::AxisTexel QuadTree::AxisTexelOf(float coordinate) const {
    AxisTexel axis;
    axis.coordinate = coordinate;
    axis.valid = GlobalTexel(coordinate, axis.texel);
    return axis;
}

namespace {

// The texel within its patch; -1 (never a texel of any patch) without one.
int PatchTexelX(bool valid, int texel) {
    return valid ? texel % QuadTree::kPatchTexels : -1;
}

int PatchTexelZ(bool valid, int texel) {
    return valid ? QuadTree::kPatchTexels - 1 - texel % QuadTree::kPatchTexels : -1;
}

// The patch cell of an axis, clamped to the terrain's last: a coordinate
// without a texel goes to the side it lies on.
int PatchCell(bool valid, int texel, float coordinate, int last) {
    int p = valid ? texel / QuadTree::kPatchTexels : (coordinate > 0 ? last : 0);
    return p < 0 ? 0 : (p > last ? last : p);
}

}  // namespace

// Takes each axis in registers, so that the track marks' look-up, which
// comes here several times a unit and step, passes nothing by the stack.
const QTNode* QuadTree::PatchAtTexels(bool validX, int texelX, float x, bool validZ, int texelZ,
                                      float z) const {
    if (!root_ || patchAt_.empty()) return nullptr;
    const int last = (1 << patchLevel_) - 1;
    return patchAt_[size_t(PatchCell(validZ, texelZ, z, last)) * size_t(last + 1) +
                    size_t(PatchCell(validX, texelX, x, last))];
}

int QuadTree::TexelX(float x) const {
    const AxisTexel axis = AxisTexelOf(x);
    return PatchTexelX(axis.valid, axis.texel);
}

int QuadTree::TexelZ(float z) const {
    const AxisTexel axis = AxisTexelOf(z);
    return PatchTexelZ(axis.valid, axis.texel);
}

// The patch cell of (x, z), clamped to the terrain, answered from the
// table IndexPatches made when the tree was built.
const QTNode* QuadTree::FindPatchNode(float x, float z) const {
    return FindPatchNode(AxisTexelOf(x), AxisTexelOf(z));
}

const QTNode* QuadTree::FindPatchNode(AxisTexel x, AxisTexel z) const {
    return PatchAtTexels(x.valid, x.texel, x.coordinate, z.valid, z.texel, z.coordinate);
}

// For each patch cell, the patch-level node under the cell's centre in
// texels, or null when there is none.
void QuadTree::IndexPatches() {
    int side = 1 << patchLevel_;
    patchAt_.assign(size_t(side) * size_t(side), nullptr);
    for (int pz = 0; pz < side; ++pz)
        for (int px = 0; px < side; ++px) {
            float cx = float(px * kPatchTexels + kPatchTexels / 2) - size_ / 2;
            float cz = float(pz * kPatchTexels + kPatchTexels / 2) - size_ / 2;
            patchAt_[size_t(pz) * size_t(side) + size_t(px)] = DescendToPatch(cx, cz);
        }
}

const QTNode* QuadTree::DescendToPatch(float x, float z) const {
    const QTNode* node = root_.get();
    if (!node->Contains(x, z)) return nullptr;
    while (node->level < patchLevel_) {
        const QTNode* next = nullptr;
        for (const QTNode* child : node->children)
            if (child && child->Contains(x, z)) {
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
    return PatchNodeAt(AxisTexelOf(x), AxisTexelOf(z));
}

QTNodeTerraTex* QuadTree::PatchNodeAt(AxisTexel x, AxisTexel z) const {
    const QTNode* node = FindPatchNode(x, z);
    // The tree owns its nodes; the search is shared with the const readers.
    return node ? const_cast<QTNodeTerraTex*>(static_cast<const QTNodeTerraTex*>(node)) : nullptr;
}

// Every track mark of a battle comes here, several a unit and step in a
// dense one: each axis's texel is worked out once, for the patch cell and
// the texel in the patch.
void QuadTree::DarkenGround(float x, float z, int amount, int radius) {
    int texelX = 0, texelZ = 0;
    const bool validX = GlobalTexel(x, texelX), validZ = GlobalTexel(z, texelZ);
    const QTNode* node = PatchAtTexels(validX, texelX, x, validZ, texelZ, z);
    // The tree owns its nodes; the table is shared with the const readers.
    auto* patch = const_cast<QTNodeTerraTex*>(static_cast<const QTNodeTerraTex*>(node));
    if (!patch || !patch->patchTexture) return;
    const int tx = PatchTexelX(validX, texelX), tz = PatchTexelZ(validZ, texelZ);
    if (radius > 0)
        patch->pendingMipmaps.BrightnessArea(patch->patchTexture, tx, tz, radius, -amount);
    else
        patch->pendingMipmaps.Brightness(patch->patchTexture, tx, tz, -amount);
}

}  // namespace I3D
