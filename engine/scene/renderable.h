#pragma once
// What the scene draws. A renderable (re)creates its device resources
// lazily: on the first draw after construction or after Invalidate.

#include <cstdint>

#include "engine/resources/render_context.h"
#include "engine/scene/mesh_buffer.h"

namespace I3D {

class Renderable {
  public:
    static constexpr uint32_t kCreateFlag = 1;

    Renderable() = default;
    Renderable(const Renderable&) = delete;
    Renderable& operator=(const Renderable&) = delete;
    virtual ~Renderable() = default;

    virtual void Create(const RenderContext* context) = 0;
    // Creates the resources first when flagged; the base draws nothing.
    virtual void Render(const RenderContext* context) {
        if (flags & kCreateFlag) {
            flags &= ~kCreateFlag;
            Create(context);
        }
    }
    void Invalidate() { flags |= kCreateFlag; }
    bool IsInvalidated() const { return (flags & kCreateFlag) != 0; }

    uint32_t flags = kCreateFlag;
};

// A renderable carrying one mesh of model vertices.
class RenderableIndex : public Renderable {
  public:
    void Render(const RenderContext* context) override {
        Renderable::Render(context);
        if (context) mesh.DrawIndexed(context->device, kModelVertexFormat);
    }

    MeshBuffer<ModelVertex> mesh;
};

// A renderable carrying one mesh of two-layer vertices (terrain patches).
class RenderableIndexTex2 : public Renderable {
  public:
    void Render(const RenderContext* context) override {
        Renderable::Render(context);
        if (context) mesh.DrawIndexed(context->device, kTwoLayerVertexFormat);
    }

    MeshBuffer<TwoLayerVertex> mesh;
};

}  // namespace I3D
