// The per-scene steps of the nodes: visibility with level-of-detail
// refinement, balancing of neighbours (so that drawn nodes sharing an edge
// differ by at most one level) and the scene step that writes the index
// lists and fills the visible set.

#include <algorithm>
#include <cmath>

#include "engine/scene/quad_tree.h"
#include "engine/scene/quad_tree_node.h"

namespace I3D {

namespace {

// Bit 0 of k picks x, bit 1 y and bit 2 z, so k = 5 is (maxX, minY, maxZ). The edge table in
// VisibilityTest depends on this numbering: two corners share an edge when their numbers differ in
// one bit.
Vector3 CullCorner(const Bounds& box, int k) {
    return Vector3((k & 1) ? box.maxX : box.minX, (k & 2) ? box.maxY : box.minY,
                   (k & 4) ? box.maxZ : box.minZ);
}

// One bit for each side the projected point lies beyond; a point exactly on a limit counts as
// within. There is no bit for z below 0, so such a corner is judged by x and y alone.
int Outcode(const Vector3& p) {
    int code = 0;
    if (p.x < -1) code |= 1;
    if (p.x > 1) code |= 2;
    if (p.y < -1) code |= 4;
    if (p.y > 1) code |= 8;
    if (p.z > 1) code |= 16;
    return code;
}

float Distance(const Vector3& a, const Vector3& b) {
    return Length(a - b);
}

}  // namespace

Bounds QTNode::ScreenBoxOf(const Bounds& cullBox, const Matrix4& viewProjection) {
    Bounds screenBox;
    for (int k = 0; k < 8; ++k) {
        Vector3 p = TransformCoord(CullCorner(cullBox, k), viewProjection);
        // Only x and y are mirrored. z goes into the box as projected, because ScreenToGround
        // reads from it whether the box spans depth 0.
        if (p.z < 0 || p.z > 1) {
            p.x = -p.x;
            p.y = -p.y;
        }
        if (k == 0) {
            screenBox = Bounds{p.x, p.x, p.y, p.y, p.z, p.z};
            continue;
        }
        screenBox.Include(p.x, p.y, p.z);
    }
    return screenBox;
}

// Nothing is culled above the patch level: the call reaches every child, and each patch then makes
// its own test.
void QTNode::VisibilityStep(const Matrix4& viewProjection) {
    ComputeScreenBox(viewProjection);
    Set(Subdivided);
    for (QTNode* child : children)
        if (child) child->VisibilityStep(viewProjection);
}

void QTNode::BalanceStep() {
    for (QTNode* child : children)
        if (child) child->BalanceStep();
}

void QTNode::SceneStep() {
    for (QTNode* child : children)
        if (child) child->SceneStep();
}

void QTNodeTerra::VisibilityTest(const Matrix4& viewProjection) {
    Clear(Visible | FullyInside);
    // Below the patch level the parent's result is reused, so the parent must have been tested
    // first in this scene. A patch's parent only routes and runs no such test, hence the
    // exception.
    if (level != tree->PatchLevel()) {
        if (parent->Has(FullyInside)) {
            Set(Visible | FullyInside);
            return;
        }
        if (!parent->Has(Visible)) return;
    }
    int codes[8];
    for (int k = 0; k < 8; ++k)
        codes[k] = Outcode(TransformCoord(CullCorner(cullBox, k), viewProjection));
    static constexpr int kEdges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {5, 1}, {5, 4}, {5, 7},
                                          {3, 1}, {3, 2}, {3, 7}, {6, 2}, {6, 7}, {6, 4}};
    Set(FullyInside);
    for (const auto& edge : kEdges) {
        int a = codes[edge[0]], b = codes[edge[1]];
        // An edge whose ends share a bit lies wholly beyond one side. Codes 1 and 9 share bit 1
        // and don't count; codes 1 and 2 share none, so the edge may cross the view and the node
        // is visible though both ends are outside.
        if ((a & b) == 0) Set(Visible);
        if (a != 0 || b != 0) Clear(FullyInside);
    }
}

void QTNodeTerra::VisibilityStep(const Matrix4& viewProjection) {
    Clear(Subdivided);
    VisibilityTest(viewProjection);
    ComputeScreenBox(viewProjection);
    if (!Has(Visible)) return;
    Vector3 c = TransformCoord(centre, viewProjection);
    // The longest projection of one world unit along the three axes, measured at the centre, turns
    // the node's fixed errorFactor into an error for this view. Lengths of 0.02, 0.015 and 0.01
    // give s = 0.02.
    float s = std::max({Distance(c, TransformCoord(centre + Vector3(1, 0, 0), viewProjection)),
                        Distance(c, TransformCoord(centre + Vector3(0, 1, 0), viewProjection)),
                        Distance(c, TransformCoord(centre + Vector3(0, 0, 1), viewProjection))});
    screenError = s * errorFactor;
    // The depth limit also guarantees that the four children exist, which is why the loop doesn't
    // check them for null.
    if (screenError >= QuadTree::kSubdivideThreshold && level < tree->MaxDepth()) {
        Set(Subdivided);
        for (QTNode* child : children) child->VisibilityStep(viewProjection);
    }
}

// Called for a subdivided node, whose drawn children are one level deeper. If a neighbour's
// visible parent is drawn whole, the gap is two levels: children at level 7 would meet a parent at
// level 5. Splitting that parent brings level 6 to the edge. The climb ends at the patch level,
// above which the cast to QTNodeTerra would not hold.
void QTNodeTerra::BalanceNeighbours() {
    const Matrix4& viewProjection = tree->SceneContext()->viewProjection;
    for (QTNode* start : neighbours) {
        QTNode* n = start;
        while (n && n->level > tree->PatchLevel()) {
            QTNodeTerra* p = static_cast<QTNodeTerra*>(n->parent);
            if (p->Has(Subdivided) || !p->Has(Visible)) break;
            p->Set(Subdivided);
            // VisibilityStep did not go below p in this scene, so its children's visibility must
            // be found now, before SceneStep reads it.
            for (QTNode* child : p->children)
                static_cast<QTNodeTerra*>(child)->VisibilityTest(viewProjection);
            // p is now subdivided and may itself border something too coarse. The recursion ends
            // because each call follows the setting of a flag that was clear.
            p->BalanceNeighbours();
            n = p;
        }
    }
}

void QTNodeTerra::BalanceStep() {
    if (!Has(Subdivided)) return;
    BalanceNeighbours();
    for (QTNode* child : children)
        if (child) child->BalanceStep();
}

void QTNodeTerra::SceneStep() {
    if (!Has(Visible) || Has(Subdivided)) {
        for (QTNode* child : children)
            if (child) child->SceneStep();
        return;
    }
    for (int i = 0; i < objects.Count(); ++i) tree->AddVisibleObject(objects[i].object);
    AppendTriangles();
}

void QTNodeTerra::AppendTriangles() {
    GrowableArray<uint16_t>& out = patch->mesh.indices;
    auto triangle = [&](int a, int b, int c) {
        out.Append(grid[a]);
        out.Append(grid[b]);
        out.Append(grid[c]);
    };
    // A subdivided neighbour has a vertex at the middle of the shared edge. That side must then
    // use its own middle vertex too, or a crack opens.
    auto split = [&](int side) { return neighbours[side] && neighbours[side]->Has(Subdivided); };
    bool anySplit = split(kNorth) || split(kSouth) || split(kWest) || split(kEast);
    // Two triangles do when no side is split and the error is small. Otherwise a fan around vertex
    // 4 gives each side one triangle, or two if split: one split side makes five in all. All of
    // them wind the same way.
    if (!anySplit && screenError < QuadTree::kSubdivideThreshold) {
        triangle(6, 0, 8);
        triangle(8, 0, 2);
        return;
    }
    if (split(kNorth)) {
        triangle(6, 4, 7);
        triangle(7, 4, 8);
    } else {
        triangle(6, 4, 8);
    }
    if (split(kEast)) {
        triangle(8, 4, 5);
        triangle(5, 4, 2);
    } else {
        triangle(8, 4, 2);
    }
    if (split(kSouth)) {
        triangle(2, 4, 1);
        triangle(1, 4, 0);
    } else {
        triangle(2, 4, 0);
    }
    if (split(kWest)) {
        triangle(0, 4, 3);
        triangle(3, 4, 6);
    } else {
        triangle(0, 4, 6);
    }
}

void QTNodeTerraTex::SceneStep() {
    tree->AppendToRenderList(this);
    // The whole subtree appends to this one list, so it is emptied before the walk and uploaded
    // after it.
    mesh.indices.SetCount(0);
    QTNodeTerra::SceneStep();
    const RenderContext* context = tree->SceneContext();
    mesh.UploadIndices(context ? context->device : nullptr);
    water.draw = Has(Visible) && bounds.minY < kWaterLevel;
}

}  // namespace I3D
