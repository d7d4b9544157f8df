// QuadTree::ScreenToGround: the ground under a screen point. A coarse
// search finds the node whose projection covers the point best; a local
// linear inversion around that node's centre gives the ground position.

#include <cmath>
#include <utility>

#include "engine/scene/quad_tree.h"

namespace I3D {

namespace {

struct ScreenPoint {
    float x = 0, y = 0;
};

float SquaredDistance(const ScreenPoint& a, const ScreenPoint& b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Depth is dropped, so nothing here tells a point in front of the eye from one behind it;
// ScreenToGround looks at depth separately at its end.
ScreenPoint Project(const Vector3& p, const Matrix4& viewProjection) {
    Vector3 q = TransformCoord(p, viewProjection);
    return {q.x, q.y};
}

// Follows every child that may cover p, not just the first, since several can overlap on screen,
// and keeps the result whose projected centre is nearest. If no child qualifies the node itself is
// returned, so the answer need not be at the deepest level.
const QTNode* SearchNode(const QTNode* node, const ScreenPoint& p, const Matrix4& vp,
                         const TerrainInterface& terrain) {
    if (!node->HasChildren()) return node;
    const QTNode* best = nullptr;
    float bestDistance = 1.0e8f;
    for (const QTNode* child : node->children) {
        const Bounds& b = child->bounds;
        auto corner = [&](float x, float z) {
            return Project(Vector3(x, terrain.GetHeight(x, z), z), vp);
        };
        // In the order the candidate test takes them.
        ScreenPoint corners[4] = {corner(b.minX, b.maxZ), corner(b.maxX, b.maxZ),
                                  corner(b.minX, b.minZ), corner(b.maxX, b.minZ)};
        // Corners 0 and 3 are opposite each other, as are 1 and 2, so d is the longer of the two
        // projected diagonals, squared.
        float d = std::fmax(SquaredDistance(corners[3], corners[0]),
                            SquaredDistance(corners[2], corners[1]));
        float r = (d * 0.5f) * (d * 0.5f);
        bool candidate = false;
        for (const ScreenPoint& c : corners)
            if (SquaredDistance(p, c) < r) {
                candidate = true;
                break;
            }
        if (!candidate) continue;
        const QTNode* found = SearchNode(child, p, vp, terrain);
        float distance = SquaredDistance(p, Project(found->centre, vp));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = found;
        }
    }
    return best ? best : node;
}

// Solves a 3 x 3 system by Gaussian elimination with row exchanges; false
// on a zero pivot.
bool Solve3(float m[3][4], float out[3]) {
    // Works in place and destroys m. Bringing up the largest pivot limits rounding errors, and a
    // zero one is refused in every column, including the last, so the back substitution never
    // divides by zero. On failure out is left untouched.
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 3; ++row)
            if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) pivot = row;
        if (m[pivot][col] == 0) return false;
        if (pivot != col)
            for (int k = 0; k < 4; ++k) std::swap(m[pivot][k], m[col][k]);
        for (int row = col + 1; row < 3; ++row) {
            float f = m[row][col] / m[col][col];
            for (int k = col; k < 4; ++k) m[row][k] -= f * m[col][k];
        }
    }
    for (int row = 2; row >= 0; --row) {
        float sum = m[row][3];
        for (int k = row + 1; k < 3; ++k) sum -= m[row][k] * out[k];
        out[row] = sum / m[row][row];
    }
    return true;
}

}  // namespace

QuadTree::GroundPoint QuadTree::ScreenToGround(float px, float py) const {
    GroundPoint out;
    if (!root_ || !terrain_) return out;
    const RenderContext* context = SceneContext();
    Matrix4 vp = context ? context->viewProjection : Matrix4::Identity();
    ScreenPoint p{px, py};
    const QTNode* node = SearchNode(root_.get(), p, vp, *terrain_);

    Vector3 world[3] = {node->centre, node->centre + Vector3(10, 0, 0),
                        node->centre + Vector3(0, 0, 10)};
    ScreenPoint s[3] = {Project(world[0], vp), Project(world[1], vp), Project(world[2], vp)};
    // Finds three weights that add up to 1 and blend the projected points into (px, py); the same
    // weights then blend the world points. If the centre projects to (0, 0) and the other two to
    // (0.1, 0) and (0, 0.1), the point (0.05, 0.02) gives weights 0.3, 0.5 and 0.2: 5 units along
    // x and 2 along z from the centre.
    float m[3][4] = {{1, 1, 1, 1}, {s[0].x, s[1].x, s[2].x, px}, {s[0].y, s[1].y, s[2].y, py}};
    float w[3] = {0, 0, 0};
    bool solved = Solve3(m, w);
    float x = w[0] * world[0].x + w[1] * world[1].x + w[2] * world[2].x;
    float z = w[0] * world[0].z + w[1] * world[1].z + w[2] * world[2].z;
    // A tiny pivot passes the zero test but can still overflow the result, hence the check for
    // finite values.
    if (!solved || !std::isfinite(x) || !std::isfinite(z)) {
        // No usable inversion: the node's centre, and "not over the terrain".
        out.x = node->centre.x;
        out.z = node->centre.z;
        return out;
    }
    out.x = std::fmin(std::fmax(x, -size_), size_);
    out.z = std::fmin(std::fmax(z, -size_), size_);

    Bounds box = QTNode::ScreenBoxOf(node->cullBox, vp);
    bool inside = box.minX <= px && px <= box.maxX && box.minY <= py && py <= box.maxY;
    // A box reaching across depth 0 has some corners mirrored, so its x and y limits say little.
    // With minZ -0.2 and maxZ 0.9 the node's level is reported wherever the point lies; otherwise
    // a point outside the box gives -1.
    bool spansDepthZero = box.minZ < 0 && 0 < box.maxZ;
    out.level = inside || spansDepthZero ? node->level : -1;
    return out;
}

}  // namespace I3D
