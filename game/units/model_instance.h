#pragma once
// One placed instance of a shared model: the model instance the quad tree
// draws, as units, projectiles and trees use it. The shared model and its
// texture arrive from a model source as untyped handles; SetModel and
// SetTexture store them in the instance's typed fields. The world matrix is
// a plain member that the drawn instance reads through its matrix pointer.

#include "engine/core/matrix.h"
#include "engine/scene/renderable_model.h"

namespace IGAME {

class ModelInstance : public I3D::RenderableModel {
  public:
    explicit ModelInstance(void* owner = nullptr) : RenderableModel(owner) {
        RenderableModel::world.reset(&world);
    }
    // The matrix is a member, not the pointer's own allocation.
    ~ModelInstance() override { (void)RenderableModel::world.release(); }
    ModelInstance(const ModelInstance&) = delete;
    ModelInstance& operator=(const ModelInstance&) = delete;

    void SetOwner(void* newOwner) { owner = newOwner; }
    // Handles from a model source, kept in the typed fields model and
    // texture. Setters, not members that refer to those fields: a unit's
    // step reads both of its instances whole, and two references would make
    // each 24 bytes longer.
    void SetModel(void* handle) { model = static_cast<I3D::Model*>(handle); }
    void SetTexture(void* handle) { texture = static_cast<IDirect3DTexture8*>(handle); }

    I3D::Matrix4 world = I3D::Matrix4::Identity();
    // Set once the instance has been taken out of the scene for good.
    bool removed = false;
};

}  // namespace IGAME
