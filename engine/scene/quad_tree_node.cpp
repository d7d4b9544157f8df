/*
 * Builds the quad tree's nodes, links them to the terrain and looks after the patches' textures
 * and buffers. Constructing the root creates the whole tree; Link must follow once all nodes
 * exist, because neighbours are found by searching from the root. On its way down Link hands out
 * patches and grid indices, and on its way up it gathers height ranges and error factors. Texture,
 * water and restore calls travel down to the patch nodes and stop there. Each node refers to its
 * flags, and terrain nodes to their object lists, in slots the tree owns, so these slots must
 * exist before the nodes and stay in place while they live.
 */
#include "engine/scene/quad_tree_node.h"

#include <algorithm>

#include "engine/core/exceptions.h"
#include "engine/resources/texture_level.h"
#include "engine/resources/texture_manager.h"
#include "engine/scene/quad_tree.h"
#include "engine/scene/terrain_interface.h"

namespace I3D {

namespace {

// Added on all six sides, so that even level ground gets a box with volume: heights of 10 to 10
// become 2 to 18.
constexpr float kCullMargin = 8.0f;

}  // namespace

// ---------------------------------------------------------------- QTNode

QTNode::QTNode(QuadTree* owner, QTNode* parentNode, int nodeLevel, int quadrant, float minX,
               float maxX, float minZ, float maxZ)
    : column(parentNode ? parentNode->column * 2 + (quadrant & 1) : 0),
      row(parentNode ? parentNode->row * 2 + ((quadrant >> 1) & 1) : 0),
      flags(owner->SlotOf(nodeLevel, column, row).flags),
      level(nodeLevel),
      parent(parentNode),
      tree(owner) {
    // The slot is looked up with column and row, so these must stay declared before flags in the
    // class. Quadrant 3 under column 2, row 5 is column 5, row 11. The plain assignment also drops
    // whatever flags the slot held.
    flags = uint32_t(quadrant) & kQuadrantMask;
    bounds = Bounds{minX, maxX, 0, 0, minZ, maxZ};
    SetCullBoxAndCentre();
    // Last, since the children read this node's bounds, column and row. They are built while this
    // object is still only a QTNode, so their constructors must not touch the parent's QTNodeTerra
    // members.
    CreateChildren();
}

QTNode::~QTNode() {
    for (QTNode*& child : children) {
        delete child;
        child = nullptr;
    }
}

void QTNode::CreateChildren() {
    int childLevel = level + 1;
    if (childLevel > tree->MaxDepth()) return;
    float midX = (bounds.minX + bounds.maxX) * 0.5f;
    float midZ = (bounds.minZ + bounds.maxZ) * 0.5f;
    // Bit 0 of q takes the upper half in x, bit 1 the upper half in z: under a root from -512 to
    // 512, quadrant 1 covers x 0 to 512 and z -512 to 0. Either all four children are made or
    // none, which lets HasChildren look at the first alone.
    for (int q = 0; q < 4; ++q) {
        float x0 = (q & 1) ? midX : bounds.minX, x1 = (q & 1) ? bounds.maxX : midX;
        float z0 = (q & 2) ? midZ : bounds.minZ, z1 = (q & 2) ? bounds.maxZ : midZ;
        // The level alone decides the class, and the casts to QTNodeTerra elsewhere rely on it: a
        // node at or below the patch level is a terrain node.
        if (childLevel < tree->PatchLevel())
            children[q] = new QTNode(tree, this, childLevel, q, x0, x1, z0, z1);
        else if (childLevel == tree->PatchLevel())
            children[q] = new QTNodeTerraTex(tree, this, childLevel, q, x0, x1, z0, z1);
        else
            children[q] = new QTNodeTerra(tree, this, childLevel, q, x0, x1, z0, z1);
    }
}

// Derived from bounds, so it must run again whenever the height range changes; at construction the
// heights are still 0.
void QTNode::SetCullBoxAndCentre() {
    cullBox =
        Bounds{bounds.minX - kCullMargin, bounds.maxX + kCullMargin, bounds.minY - kCullMargin,
               bounds.maxY + kCullMargin, bounds.minZ - kCullMargin, bounds.maxZ + kCullMargin};
    centre = Vector3((bounds.minX + bounds.maxX) / 2, (bounds.minY + bounds.maxY) / 2,
                     (bounds.minZ + bounds.maxZ) / 2);
}

// Ranges are closed, so a point on a shared edge belongs to the first child in quadrant order that
// contains it. Points outside the root give null.
QTNode* QTNode::FindSameLevel(float x, float z) const {
    QTNode* node = tree->Root();
    if (!node || !node->Contains(x, z)) return nullptr;
    while (node->level < level) {
        QTNode* next = nullptr;
        for (QTNode* child : node->children)
            if (child && child->Contains(x, z)) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        node = next;
    }
    return node;
}

// Each probe lies half a node beyond an edge, at the centre of the neighbour and clear of
// ambiguous borders. For x and z from 0 to 64 the north probe is (32, 96). At the rim of the
// terrain the slot becomes null.
void QTNode::FindNeighbours() {
    float midX = (bounds.minX + bounds.maxX) * 0.5f, midZ = (bounds.minZ + bounds.maxZ) * 0.5f;
    float halfX = (bounds.maxX - bounds.minX) / 2, halfZ = (bounds.maxZ - bounds.minZ) / 2;
    neighbours[kNorth] = FindSameLevel(midX, bounds.maxZ + halfZ);
    neighbours[kSouth] = FindSameLevel(midX, bounds.minZ - halfZ);
    neighbours[kWest] = FindSameLevel(bounds.minX - halfX, midZ);
    neighbours[kEast] = FindSameLevel(bounds.maxX + halfX, midZ);
}

void QTNode::TakeHeightRangeFromChildren() {
    if (!HasChildren()) return;
    bounds.minY = children[0]->bounds.minY;
    bounds.maxY = children[0]->bounds.maxY;
    for (QTNode* child : children) {
        bounds.minY = std::min(bounds.minY, child->bounds.minY);
        bounds.maxY = std::max(bounds.maxY, child->bounds.maxY);
    }
}

void QTNode::Link() {
    FindNeighbours();
    for (QTNode* child : children)
        if (child) child->Link();
    // The children must be linked by now, since their heights are final only then; the cull box in
    // turn needs the new heights.
    TakeHeightRangeFromChildren();
    SetCullBoxAndCentre();
}

// Clears the flag in the whole tree, not only along chains of subdivided
// nodes: the balance step can leave a subdivided node under a parent that
// is not, and such a stale flag would let a later scene draw an old level
// of detail next to a new one (cracks).
void QTNode::ClearSubdivisions() {
    Clear(Subdivided);
    for (QTNode* child : children)
        if (child) child->ClearSubdivisions();
}

void QTNode::RegeneratePatchTextures(const RenderContext* context) {
    for (QTNode* child : children)
        if (child) child->RegeneratePatchTextures(context);
}

void QTNode::RebuildPatchMipMaps() {
    for (QTNode* child : children)
        if (child) child->RebuildPatchMipMaps();
}

void QTNode::UpdatePatchMipmaps() {
    for (QTNode* child : children)
        if (child) child->UpdatePatchMipmaps();
}

void QTNode::DrawWater(const RenderContext* context) {
    for (QTNode* child : children)
        if (child) child->DrawWater(context);
}

void QTNode::Restore(const RenderContext* context, bool full) {
    if (!full) return;
    for (QTNode* child : children)
        if (child) child->Restore(context, full);
}

QTNodeRoot::QTNodeRoot(QuadTree* owner, float size)
    : QTNode(owner, nullptr, 0, 0, -size / 2, size / 2, -size / 2, size / 2) {}

// ---------------------------------------------------------------- QTNodeTerra

QTNodeTerra::QTNodeTerra(QuadTree* owner, QTNode* parentNode, int nodeLevel, int quadrant,
                         float minX, float maxX, float minZ, float maxZ)
    : QTNode(owner, parentNode, nodeLevel, quadrant, minX, maxX, minZ, maxZ),
      objects(owner->SlotOf(nodeLevel, column, row).objects) {}

// Each quadrant takes four of the parent's nine points as its corners, quadrant 3 for instance 4,
// 5, 7 and 8, and averages indices for the rest. The averages are exact because the patch's side
// is a power of two in cells and the deepest node still spans two. The parent's grid must be
// filled first.
void QTNodeTerra::SetGridFromParent() {
    static constexpr int kCorners[4][4] = {{0, 1, 3, 4}, {1, 2, 4, 5}, {3, 4, 6, 7}, {4, 5, 7, 8}};
    const QTNodeTerra* up = static_cast<const QTNodeTerra*>(parent);
    const int* from = kCorners[Quadrant()];
    grid[0] = up->grid[from[0]];
    grid[2] = up->grid[from[1]];
    grid[6] = up->grid[from[2]];
    grid[8] = up->grid[from[3]];
    grid[1] = uint16_t((grid[0] + grid[2]) >> 1);
    grid[3] = uint16_t((grid[0] + grid[6]) >> 1);
    grid[5] = uint16_t((grid[2] + grid[8]) >> 1);
    grid[7] = uint16_t((grid[6] + grid[8]) >> 1);
    grid[4] = uint16_t((grid[1] + grid[7]) >> 1);
}

Vector3 QTNodeTerra::GridVertex(int k) const {
    const TwoLayerVertex& v = patch->vertexGrid[grid[k]];
    return Vector3(v.x, v.y, v.z);
}

void QTNodeTerra::Link() {
    // The parent sets its own patch and grid before linking its children, so both can be copied
    // here. A patch node has set them in its own Link.
    if (level > tree->PatchLevel()) {
        patch = static_cast<QTNodeTerra*>(parent)->patch;
        SetGridFromParent();
    }
    FindNeighbours();
    for (QTNode* child : children)
        if (child) child->Link();
    if (HasChildren()) {
        TakeHeightRangeFromChildren();
    } else {
        // Only the deepest nodes read heights from vertices. Those above merge their children's
        // ranges, so a peak between a coarse node's own nine vertices still widens its box.
        bounds.minY = bounds.maxY = GridVertex(0).y;
        for (int k = 1; k < 9; ++k) {
            bounds.minY = std::min(bounds.minY, GridVertex(k).y);
            bounds.maxY = std::max(bounds.maxY, GridVertex(k).y);
        }
    }
    SetCullBoxAndCentre();
    ComputeErrorFactor();
}

// Measures how far the middle vertex lies from the midpoints of the four lines through it, that
// is, what flattening the node would cost. The result is relative to the node's extent and
// squared: a distance of 1 over an extent of 28 gives 1.4 / 28 = 0.05, then 0.0025.
void QTNodeTerra::ComputeErrorFactor() {
    static constexpr int kPairs[4][2] = {{1, 7}, {5, 3}, {2, 6}, {0, 8}};
    Vector3 middle = GridVertex(4);
    float e = 0;
    for (const auto& pair : kPairs) {
        Vector3 mid = (GridVertex(pair[0]) + GridVertex(pair[1])) * 0.5f;
        e = std::max(e, Length(mid - middle));
    }
    e *= 1.4f;
    // Ground whose middle is within 5 of the water level gets a larger error and so is refined
    // earlier.
    if (std::fabs(middle.y - kWaterLevel) < 5.0f) e *= 1.3571428f;
    float extent = Length(GridVertex(1) - GridVertex(7));
    float ratio = extent > 0 ? e / extent : 0;
    errorFactor = ratio * ratio;
    // A parent's factor is at least 1.41 times that of any child, so detail deep in the tree can't
    // be hidden by a smooth parent. Own 0.002 and largest child 0.004 give about 0.0057. The
    // children must have been linked first.
    if (HasChildren()) {
        float largest = errorFactor;
        for (QTNode* child : children)
            largest = std::max(largest, static_cast<QTNodeTerra*>(child)->errorFactor);
        errorFactor = 1.4142135f * largest;
    }
}

// ---------------------------------------------------------------- QTNodeTerraTex

QTNodeTerraTex::QTNodeTerraTex(QuadTree* owner, QTNode* parentNode, int nodeLevel, int quadrant,
                               float minX, float maxX, float minZ, float maxZ)
    : QTNodeTerra(owner, parentNode, nodeLevel, quadrant, minX, maxX, minZ, maxZ) {}

QTNodeTerraTex::~QTNodeTerraTex() {
    ReleasePatchTexture();
}

// Drops the node's reference along with the state that described that texture, so that pending
// work for the old texture isn't applied to its successor. Without a texture it only resets that
// state.
void QTNodeTerraTex::ReleasePatchTexture() {
    pendingMipmaps.Forget();
    mipsFollowLevel0 = false;
    if (patchTexture) patchTexture->Release();
    patchTexture = nullptr;
}

void QTNodeTerraTex::BuildVertexGrid() {
    const TerrainInterface* terrain = tree->Terrain();
    // Vertices per side: two levels below the patch level give (1 << 3) + 1 = 9, so a deepest node
    // spans two cells. Indices are 16 bits wide, which allows six such levels (n = 129); with
    // seven, n = 257 would overflow them.
    n = (1 << (tree->MaxDepth() - tree->PatchLevel() + 1)) + 1;
    vertexGrid.assign(size_t(n) * n, TwoLayerVertex{});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float s = float(i) / float(n - 1), t = float(j) / float(n - 1);
            TwoLayerVertex& v = vertexGrid[size_t(j) * n + i];
            // This weighting hits both bounds exactly at s = 0 and s = 1, so adjacent patches
            // sample the terrain at the same border points and meet without gaps.
            v.x = bounds.minX * (1 - s) + bounds.maxX * s;
            v.z = bounds.minZ * (1 - t) + bounds.maxZ * t;
            v.y = terrain->GetHeight(v.x, v.z);
            Vector3 normal;
            terrain->GetNormal(normal, v.x, v.z);
            v.nx = normal.x;
            v.ny = normal.y;
            v.nz = normal.z;
            // v runs against z: 1 at minZ and 0 at maxZ. The second set spans 16 units across the
            // patch.
            v.u0 = s;
            v.v0 = 1 - t;
            v.u1 = 16 * s;
            v.v1 = 16 * (1 - t);
        }
    // Sized to the grid at once: grown by appending, the copies of all
    // patches held nearly twice the room they use.
    if (mesh.vertices.Capacity() < int32_t(vertexGrid.size()))
        mesh.vertices = GrowableArray<TwoLayerVertex>(int32_t(vertexGrid.size()));
    mesh.vertices.SetCount(0);
    for (const TwoLayerVertex& v : vertexGrid) mesh.vertices.Append(v);
    const RenderContext* context = tree->Context();
    mesh.UploadVertices(context ? context->device : nullptr);
}

void QTNodeTerraTex::Link() {
    // Must precede the base Link: the nodes below copy this pointer and read vertexGrid through it
    // for heights and errors.
    patch = this;
    BuildVertexGrid();
    RegeneratePatchTextures(tree->Context());
    mesh.indices.SetCount(0);
    int h = (n - 1) / 2;
    // The corners, edge middles and centre of the patch, row by row from minZ. For n = 9 they are
    // 0, 4, 8, 36, 40, 44, 72, 76 and 80.
    const int cells[9] = {
        0, h, n - 1, n * h, n * h + h, n * h + n - 1, n * (n - 1), n * (n - 1) + h, n * n - 1};
    for (int k = 0; k < 9; ++k) grid[k] = uint16_t(cells[k]);
    water.Build(tree->Context(), bounds, kWaterLevel);
    QTNodeTerra::Link();
}

// The patch operations end here: no node below a patch owns one, so
// passing them on would only walk the patch's subtree every frame.
void QTNodeTerraTex::RegeneratePatchTextures(const RenderContext* context) {
    ReleasePatchTexture();
    // Cleared before painting, so that if painting or copying fails no older picture is left to be
    // restored.
    painted_.clear();
    if (context && context->device && tree->Terrain()) {
        patchTexture = tree->Terrain()->GetTexture(*context, bounds.minX, bounds.minZ, bounds.maxX,
                                                   bounds.maxZ);
        mipsFollowLevel0 = patchTexture != nullptr;
        KeepPaintedTexels();
    }
}

// All or nothing: on any failure the texels gathered so far are dropped and painted_ stays as the
// caller cleared it. The copy goes row by row because a locked row may be longer than the texels
// in it.
void QTNodeTerraTex::KeepPaintedTexels() {
    if (!patchTexture) return;
    std::vector<uint32_t> texels;
    // One allocation of the whole chain's size: 4/3 of level 0 at most.
    texels.reserve(size_t(QuadTree::kPatchTexels) * QuadTree::kPatchTexels * 4 / 3 + 16);
    for (UINT level = 0; level < patchTexture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        if (FAILED(patchTexture->GetLevelDesc(level, &desc))) return;
        LockedLevel locked(patchTexture, level);
        if (!locked.Locked() || !locked.HasData() || !locked.PitchHolds(desc.Width)) return;
        for (uint32_t y = 0; y < desc.Height; ++y)
            texels.insert(texels.end(), locked.Row(y), locked.Row(y) + desc.Width);
    }
    painted_ = std::move(texels);
}

bool QTNodeTerraTex::RestorePaintedTexels(const RenderContext* context) {
    ReleasePatchTexture();
    IDirect3DDevice8* device = context ? context->device : nullptr;
    if (painted_.empty() || !device) return false;
    IDirect3DTexture8* texture = nullptr;
    // A level count of 0 asks for the full chain down to 1 x 1. Its size has to match the kept
    // one; a 4 x 4 texture, for example, holds 16 + 4 + 1 = 21 texels.
    if (FAILED(device->CreateTexture(QuadTree::kPatchTexels, QuadTree::kPatchTexels, 0, 0,
                                     D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)) ||
        !texture)
        return false;
    size_t next = 0;
    bool copied = true;
    for (UINT level = 0; copied && level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        if (FAILED(texture->GetLevelDesc(level, &desc))) {
            copied = false;
            break;
        }
        LockedLevel locked(texture, level);
        size_t count = size_t(desc.Width) * desc.Height;
        // The count is checked before any row is copied, so a chain larger than the kept one never
        // reads past the end of painted_.
        copied = locked.Locked() && locked.HasData() && locked.PitchHolds(desc.Width) &&
                 next + count <= painted_.size();
        for (uint32_t y = 0; copied && y < desc.Height; ++y, next += desc.Width)
            std::copy_n(&painted_[next], desc.Width, locked.Row(y));
        // Unlocked by hand so that a failure here counts as a failed copy.
        copied = copied && SUCCEEDED(locked.Unlock());
    }
    // Leftover texels mean the two chains differ in shape. The caller then paints the patch anew.
    if (!copied || next != painted_.size()) {
        texture->Release();
        return false;
    }
    patchTexture = texture;
    mipsFollowLevel0 = true;
    return true;
}

// A chain that already follows level 0 would be rebuilt to the same texels:
// at a mission's start that is every patch no stamp wrote into.
void QTNodeTerraTex::RebuildPatchMipMaps() {
    if (!patchTexture) return;
    // Pending darkening goes in first, since the rebuild below takes level 0 as its source.
    pendingMipmaps.Apply(patchTexture);
    if (!mipsFollowLevel0) CreateMipMaps(patchTexture, 0);
    mipsFollowLevel0 = true;
}

void QTNodeTerraTex::UpdatePatchMipmaps() {
    if (patchTexture) pendingMipmaps.Apply(patchTexture);
}

void QTNodeTerraTex::DrawWater(const RenderContext* context) {
    if (water.draw) water.Render(context);
}

void QTNodeTerraTex::Restore(const RenderContext* context, bool full) {
    if (full) {
        // Copying the kept texels is tried first, and painting is the fallback. The copy holds the
        // patch as first painted, so ground darkened since then is not brought back.
        if (!RestorePaintedTexels(context)) RegeneratePatchTextures(context);
        water.FetchTextures(context);
        // The index buffer belongs to the old device: upload it again.
        water.Create(context);
        IDirect3DDevice8* device = context ? context->device : nullptr;
        mesh.UploadVertices(device);
        mesh.UploadIndices(device);
    }
}

void QTNodeTerraTex::Render(const RenderContext* context) {
    if (!context || !context->device) return;
    IDirect3DDevice8* device = context->device;
    if (patchTexture) {
        // Applied before the texture is bound, so the draw sees level 0 and its mip levels in
        // step.
        pendingMipmaps.Apply(patchTexture);
        device->SetTexture(0, patchTexture);
    }
    // With clamping, filtering at the patch's border doesn't blend in texels from the opposite
    // edge. Wrapping is set again after the draw for whatever uses stage 0 next.
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    RenderableIndexTex2::Render(context);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
}

}  // namespace I3D
