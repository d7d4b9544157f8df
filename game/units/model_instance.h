#pragma once
// One placed instance of a shared model: the model instance the quad tree
// draws, as units, projectiles and trees use it. The shared model and its
// texture arrive from a model source as untyped handles; the slots below
// store them in the instance's typed fields. The world matrix is a plain
// member that the drawn instance reads through its matrix pointer.

#include "engine/core/matrix.h"
#include "engine/scene/renderable_model.h"

namespace IGAME {

class ModelInstance : public I3D::RenderableModel {
  public:
    // A handle from a model source, kept in the instance's typed field.
    template <class T>
    class Slot {
      public:
        explicit Slot(T*& field) : field_(field) {}
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        Slot& operator=(void* handle) {
            field_ = static_cast<T*>(handle);
            return *this;
        }
        operator void*() const { return field_; }
        T* get() const { return field_; }

      private:
        T*& field_;
    };

    explicit ModelInstance(void* owner = nullptr)
        : RenderableModel(owner), model(RenderableModel::model), texture(RenderableModel::texture) {
        RenderableModel::world.reset(&world);
    }
    // The matrix is a member, not the pointer's own allocation.
    ~ModelInstance() override { (void)RenderableModel::world.release(); }
    ModelInstance(const ModelInstance&) = delete;
    ModelInstance& operator=(const ModelInstance&) = delete;

    void SetOwner(void* newOwner) { owner = newOwner; }

    I3D::Matrix4 world = I3D::Matrix4::Identity();
    Slot<I3D::Model> model;
    Slot<IDirect3DTexture8> texture;
    // Set once the instance has been taken out of the scene for good.
    bool removed = false;
};

}  // namespace IGAME
