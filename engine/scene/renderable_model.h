#pragma once
// One placed instance of a shared mesh model: a managed object with its own
// world matrix, which the quad tree draws batched by texture and model. The
// instance owns its matrix only; the model and the texture are shared (the
// texture belongs to the texture manager's cache).

#include <memory>

#include "engine/core/matrix.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/model.h"
#include "engine/resources/render_context.h"
#include "engine/scene/managed_object.h"

namespace I3D {

class RenderableModel : public ManagedObject {
  public:
    explicit RenderableModel(void* owner = nullptr) : owner(owner) {}

    void* GetOwner() override { return owner; }
    const void* GetKind() override { return Kind(); }
    void SetPos(float x, float y, float z) override { position = Vector3(x, y, z); }
    const float* GetPos() override { return &position.x; }
    void SetVisible(bool v) override { visible = v; }
    bool IsVisible() override { return visible; }
    virtual void Notify(int /*unused*/) {}
    // Draws this one instance: its world matrix, its texture (fetched from
    // the model's texture name on the first draw, none without one), the mesh.
    virtual void Render(const RenderContext* context);

    static const void* Kind() {
        static const int kKind = 0;
        return &kKind;
    }

    // First after the base fields: a neighbour test of an owner that places
    // the instance near its own start reads the position on the owner's
    // first line of the cache (see IGAME::Tank).
    Vector3 position;
    uint32_t reserved0 = 0;
    void* owner = nullptr;
    IDirect3DTexture8* texture = nullptr;
    Model* model = nullptr;
    std::unique_ptr<Matrix4> world = std::make_unique<Matrix4>(Matrix4::Identity());
    uint32_t reserved1 = 0;
};

}  // namespace I3D
