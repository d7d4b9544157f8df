#pragma once
// Flat coloured ribbons laid over the ground one unit above it, drawn by a
// renderer that keeps a plain list of them, and the ground-cost grid (one
// small square of four lines per slope-map tile) built from them.

#include <memory>

#include "engine/core/growable_array.h"
#include "engine/resources/render_context.h"
#include "engine/scene/mesh_buffer.h"
#include "engine/scene/terrain_interface.h"

namespace I3D {

class TerrainLine;
class TerrainLineRenderer;

struct TerrainLineDesc {
    const TerrainInterface* terrain = nullptr;
    TerrainLineRenderer* renderer = nullptr;
    float x1 = 0, z1 = 0;
    float x2 = 0, z2 = 0;
    const RenderContext* context = nullptr;
    D3DCOLOR colour = 0xFFFFFFFFu;
    // Half the ribbon's width.
    float width = 1.0f;
};

class TerrainLine {
  public:
    TerrainLine() = default;
    TerrainLine(const TerrainLine&) = delete;
    TerrainLine& operator=(const TerrainLine&) = delete;
    ~TerrainLine();

    // Builds (or rebuilds) the geometry and joins desc's renderer.
    void Create(const TerrainLineDesc& desc);
    // Leaves the renderer's list; a line no renderer lists does nothing.
    void Detach();
    // Uploads the vertices again with the line's own context (a new device).
    void Restore();
    void Draw(IDirect3DDevice8* device) const;

    const TerrainLineDesc& Desc() const { return desc_; }
    const MeshBuffer<ColouredVertex>& Mesh() const { return mesh_; }
    bool IsCreated() const { return created_; }

  private:
    friend class TerrainLineRenderer;
    void Build();

    TerrainLineDesc desc_;
    bool created_ = false;
    MeshBuffer<ColouredVertex> mesh_{4};
};

class TerrainLineRenderer {
  public:
    TerrainLineRenderer() = default;
    TerrainLineRenderer(const TerrainLineRenderer&) = delete;
    TerrainLineRenderer& operator=(const TerrainLineRenderer&) = delete;
    // Detaches every line still listed, so that none of them refers to it.
    ~TerrainLineRenderer();

    void Render(const RenderContext* context);
    void Init3D(const RenderContext* context, bool full);

    void Append(TerrainLine* line) { lines_.Append(line); }
    void Remove(TerrainLine* line);
    const GrowableArray<TerrainLine*>& Lines() const { return lines_; }

  private:
    GrowableArray<TerrainLine*> lines_;
};

class TerrainLineGrid {
  public:
    void Create(const RenderContext* context, const TerrainInterface* terrain,
                TerrainLineRenderer* renderer);
    // The colour of a ground cost: green (0) through yellow (0.5) to red (1).
    static D3DCOLOR CostColour(float cost);

    TerrainLine* Lines() const { return lines_.get(); }
    int LineCount() const { return lineCount_; }

  private:
    const RenderContext* context_ = nullptr;
    const TerrainInterface* terrain_ = nullptr;
    TerrainLineRenderer* renderer_ = nullptr;
    std::unique_ptr<TerrainLine[]> lines_;
    int lineCount_ = 0;
};

}  // namespace I3D
