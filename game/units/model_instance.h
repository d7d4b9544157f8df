#pragma once
// One placed instance of a shared model: the managed object a unit or a
// projectile files with the render manager. Its owner writes the world
// matrix; the instance never owns the model or the texture.

#include "engine/core/matrix.h"
#include "engine/scene/managed_object.h"

namespace IGAME {

class ModelInstance : public I3D::ManagedObject {
  public:
    explicit ModelInstance(void* owner = nullptr) : owner_(owner) {}

    void* GetOwner() override { return owner_; }
    const void* GetKind() override { return Kind(); }
    void SetPos(float x, float y, float z) override { position = {x, y, z}; }
    const float* GetPos() override { return &position.x; }
    void SetVisible(bool v) override { visible = v; }
    bool IsVisible() override { return visible; }

    static const void* Kind() {
        static const int kKind = 0;
        return &kKind;
    }

    void SetOwner(void* owner) { owner_ = owner; }

    I3D::Vector3 position;
    I3D::Matrix4 world = I3D::Matrix4::Identity();
    // The shared model and its texture, from the model source; may be null.
    void* model = nullptr;
    void* texture = nullptr;
    // Set once the instance has been taken out of the scene for good.
    bool removed = false;

  private:
    void* owner_;
};

}  // namespace IGAME
