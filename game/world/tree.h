#pragma once
// A tree of the mission's forest: a model instance drawn by the scene and an
// object of the lookup grid, where units find it. A unit that drives into a
// tree knocks it over; it then falls in the unit's direction of travel
// about its foot until it lies flat. There is no way back.

#include <cstdint>

#include "engine/core/matrix.h"
#include "engine/scene/managed_object.h"
#include "game/units/frame_context.h"
#include "game/units/model_instance.h"
#include "game/units/topple_target.h"

namespace IGAME {

class WorldScene;

struct TreeCreateInfo {
    const FrameContext* renderContext = nullptr;
    I3D::Vector3 position;
    // Models and textures of the kinds; may be null (nothing to draw).
    WorldScene* scene = nullptr;
    // Holds the model instance.
    I3D::SpaceManagerInterface* renderManager = nullptr;
    // Holds the tree itself.
    I3D::SpaceManagerInterface* lookupGrid = nullptr;
};

class Tree : public I3D::ManagedObject, public ToppleTarget {
  public:
    static constexpr int kKinds = 4;
    static constexpr float kLying = 1.5707964f;

    struct Look {
        const char* model;
        const char* texture;
        const char* alpha;
    };
    static const Look& LookOf(int kind);

    Tree() : model_(this) {}
    ~Tree() override;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    void* GetOwner() override { return this; }
    const void* GetKind() override { return Kind(); }
    void SetPos(float x, float y, float z) override { model_.SetPos(x, y, z); }
    const float* GetPos() override { return model_.GetPos(); }
    void SetVisible(bool v) override { visible = v; }
    bool IsVisible() override { return visible; }

    // Shared by every tree: the lookup grid's kind for trees, which is the
    // one of every topple target.
    static const void* Kind() { return ToppleTarget::Kind(); }

    // Draws two random numbers from the shared generator: kind, then heading.
    void Create(const TreeCreateInfo& info);
    // Takes the model out of the scene and the tree out of the lookup grid.
    void Unlink();
    // The fall of one frame.
    void Update(const FrameContext& context);
    // Ignored once the tree is falling or lying.
    void Topple(const I3D::Vector3& velocity) override;
    // Fetches the kind's texture again after a device reset.
    void Init3D();

    const I3D::Vector3& Position() const { return model_.position; }
    const ModelInstance& Model() const { return model_; }
    int TreeKind() const { return kind_; }
    float Heading() const { return heading_; }
    float FallAngle() const { return fallAngle_; }
    float FallDirection() const { return fallDirection_; }
    float FallSpeed() const { return fallSpeed_; }
    bool IsFalling() const { return falling_; }
    bool IsRegistered() const { return registered_; }

  private:
    void FetchLook();

    TreeCreateInfo info_;
    float heading_ = 0;
    ModelInstance model_;
    float fallAngle_ = 0;
    bool falling_ = false;
    bool registered_ = false;
    float fallDirection_ = 0;
    float fallSpeed_ = 0;
    int kind_ = 0;
};

}  // namespace IGAME
