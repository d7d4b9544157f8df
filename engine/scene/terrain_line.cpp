/*
 * Builds ribbons of triangles that follow the ground and draws them through a renderer's list of
 * raw pointers. A line's Create samples the terrain, uploads the vertices and then joins the list,
 * and the destructors on both sides undo that link, so either may go first. The grid owns four
 * such lines per tile. Heights and colours are fixed when a line is created, so a change of the
 * ground shows only after another Create.
 */
#include "engine/scene/terrain_line.h"

#include <cmath>

#include "engine/core/exceptions.h"
#include "engine/core/step_guard.h"

namespace I3D {

namespace {

// Lines longer than this come from broken input: they get one segment.
constexpr float kMaxSegmentedLength = 1.0e6f;

// One segment per full 32 units, at least one: a length of 100 gives 3.125 and so 3 segments, a
// length of 20 gives 1.
int SegmentCount(float length) {
    if (!(length <= kMaxSegmentedLength)) return 1;  // also NaN
    int n = int(std::floor(length * 0.03125f));
    return n < 1 ? 1 : n;
}

}  // namespace

TerrainLine::~TerrainLine() {
    if (!created_) return;
    Detach();
    created_ = false;
    mesh_.Release();
}

void TerrainLine::Create(const TerrainLineDesc& desc) {
    IEX::Guarded("Error in TerrainLine::Create", [&] {
        // Must come before desc_ is overwritten, since Detach finds the old renderer through it.
        if (created_) Detach();
        created_ = true;
        desc_ = desc;
        Build();
        if (desc_.renderer) desc_.renderer->Append(this);
    });
}

void TerrainLine::Build() {
    float dx = desc_.x2 - desc_.x1, dz = desc_.z2 - desc_.z1;
    float length = std::sqrt(dx * dx + dz * dz);
    float wx = 0, wz = 0;
    if (length > 0) {
        // The direction turned by a right angle and scaled to the half width: a line along +x with
        // width 1 gets (0, -1). A line of zero length keeps (0, 0), which avoids the division and
        // collapses its triangles.
        wx = desc_.width * (dz / length);
        wz = desc_.width * (-dx / length);
    }
    int n = SegmentCount(length);
    mesh_.vertices = GrowableArray<ColouredVertex>();
    float stepX = dx / float(n), stepZ = dz / float(n);
    float sx = desc_.x1, sz = desc_.z1;
    float ex = sx + stepX, ez = sz + stepZ;
    auto vertex = [&](float x, float z, float u, float v) {
        ColouredVertex out;
        out.x = x;
        out.z = z;
        // Each corner takes its own height, so the ribbon also tilts across its width.
        out.y = (desc_.terrain ? desc_.terrain->GetHeight(x, z) : 0.0f) + 1.0f;
        out.colour = desc_.colour;
        out.u = u;
        out.v = v;
        mesh_.vertices.Append(out);
    };
    // Two triangles per segment, six vertices without indices. Start and end advance by the same
    // additions, so a segment starts exactly where the previous one ended and no crack opens
    // between them.
    for (int k = 0; k < n; ++k) {
        vertex(sx - wx, sz - wz, 0, 0);
        vertex(sx + wx, sz + wz, 0, 1);
        vertex(ex - wx, ez - wz, 1, 0);
        vertex(ex - wx, ez - wz, 1, 0);
        vertex(sx + wx, sz + wz, 0, 1);
        vertex(ex + wx, ez + wz, 1, 1);
        sx += stepX;
        sz += stepZ;
        ex += stepX;
        ez += stepZ;
    }
    mesh_.UploadVertices(desc_.context ? desc_.context->device : nullptr);
}

// Remove clears desc_.renderer, which makes a second call harmless.
void TerrainLine::Detach() {
    if (desc_.renderer) desc_.renderer->Remove(this);
}

void TerrainLine::Restore() {
    mesh_.UploadVertices(desc_.context ? desc_.context->device : nullptr);
}

void TerrainLine::Draw(IDirect3DDevice8* device) const {
    mesh_.DrawWithoutIndices(device, kColouredVertexFormat);
}

TerrainLineRenderer::~TerrainLineRenderer() {
    // Clears the back pointers directly, because Remove would reorder the list during the walk.
    for (int i = 0; i < lines_.Count(); ++i) lines_[i]->desc_.renderer = nullptr;
    lines_.SetCount(0);
}

// A line is listed at most once (Create detaches it first), so searching
// from the end finds the same entry as searching from the start, and a grid
// that deletes its lines last to first removes each one at once.
void TerrainLineRenderer::Remove(TerrainLine* line) {
    for (int i = lines_.Count() - 1; i >= 0; --i)
        if (lines_[i] == line) {
            // The last entry fills the gap, so removal does not preserve the drawing order.
            lines_[i] = lines_[lines_.Count() - 1];
            lines_.SetCount(lines_.Count() - 1);
            break;
        }
    line->desc_.renderer = nullptr;
}

void TerrainLineRenderer::Render(const RenderContext* context) {
    IEX::Guarded("TerrainLineRenderer::Render", [&] {
        if (!context || !context->device) return;
        IDirect3DDevice8* device = context->device;
        // The vertices already hold world coordinates.
        Matrix4 identity = Matrix4::Identity();
        device->SetTransform(D3DTS_WORLD, &identity);
        for (int i = 0; i < lines_.Count(); ++i) {
            device->SetRenderState(D3DRS_LIGHTING, FALSE);
            device->SetTexture(0, nullptr);
            lines_[i]->Draw(device);
            device->SetRenderState(D3DRS_LIGHTING, TRUE);
        }
    });
}

// Only a full initialisation uploads again, and each line uses the context stored in its
// description, not the one passed here.
void TerrainLineRenderer::Init3D(const RenderContext* /*context*/, bool full) {
    if (!full) return;
    for (int i = 0; i < lines_.Count(); ++i) lines_[i]->Restore();
}

D3DCOLOR TerrainLineGrid::CostColour(float cost) {
    float c = cost;
    // Dividing by the larger share lifts the stronger channel to 255: cost 0.25 gives red 85 and
    // green 255. A cost above 1 makes the green share negative, which the channel conversion turns
    // into 0.
    float m = std::fmax(c, 1 - c);
    if (!(m > 0)) return 0xFF000000u;  // NaN
    auto channel = [](float v) {
        if (!(v > 0)) return 0u;
        return v >= 255 ? 255u : uint32_t(v);
    };
    return 0xFF000000u | (channel(255 * c / m) << 16) | (channel(255 * (1 - c) / m) << 8);
}

void TerrainLineGrid::Create(const RenderContext* context, const TerrainInterface* terrain,
                             TerrainLineRenderer* renderer) {
    context_ = context;
    terrain_ = terrain;
    renderer_ = renderer;
    // Destroying the old lines takes them off their renderer before new ones are added. The
    // renderer keeps pointers into the new array, so it must stay in place while they are listed.
    lines_.reset();
    lineCount_ = 0;
    if (!terrain) return;
    int tilesX = terrain->GetTilesX(), tilesZ = terrain->GetTilesZ();
    float size = terrain->GetSize();
    lineCount_ = tilesX * tilesZ * 4;
    lines_ = std::make_unique<TerrainLine[]>(size_t(lineCount_));
    // Maps tile indices to world coordinates centred on the origin: with 4 tiles and size 400,
    // tile 1 lies at -100 and its square reaches from -140 to -60, leaving a gap of 20 to the
    // next.
    auto X = [&](float a) { return (a / float(tilesX) - 0.5f) * size; };
    auto Z = [&](float b) { return (b / float(tilesZ) - 0.5f) * size; };
    for (int i = 0; i < tilesX; ++i)
        for (int j = 0; j < tilesZ; ++j) {
            D3DCOLOR colour = CostColour(terrain->GetGroundCost(X(float(i)), Z(float(j))));
            float fi = float(i), fj = float(j);
            const float ends[4][4] = {
                {X(fi + 0.4f), Z(fj - 0.4f), X(fi + 0.4f), Z(fj + 0.4f)},
                {X(fi - 0.4f), Z(fj - 0.4f), X(fi - 0.4f), Z(fj + 0.4f)},
                {X(fi + 0.4f), Z(fj - 0.4f), X(fi - 0.4f), Z(fj - 0.4f)},
                {X(fi + 0.4f), Z(fj + 0.4f), X(fi - 0.4f), Z(fj + 0.4f)},
            };
            for (int k = 0; k < 4; ++k) {
                TerrainLineDesc desc;
                desc.terrain = terrain;
                desc.renderer = renderer;
                desc.context = context;
                desc.colour = colour;
                desc.width = 1.0f;
                desc.x1 = ends[k][0];
                desc.z1 = ends[k][1];
                desc.x2 = ends[k][2];
                desc.z2 = ends[k][3];
                // Storage is row by row although the loops run column by column: with 4 tiles in
                // x, tile (1, 2) starts at index 36.
                lines_[size_t(4 * (tilesX * j + i) + k)].Create(desc);
            }
        }
}

}  // namespace I3D
