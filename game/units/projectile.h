#pragma once
// One shot: a ballistic body that flies under gravity until it hits a unit,
// the ground or the water, times out or splits near its target.

#include <cstdint>

#include "engine/core/matrix.h"
#include "engine/core/slot_pool.h"
#include "engine/scene/managed_object.h"
#include "game/units/frame_context.h"
#include "game/units/model_instance.h"
#include "game/units/spawn_interface.h"

namespace IGAME {

class Tank;
class UnitScene;
class SoundPlayer;
class ModelSource;
class ProjectileLibrary;
struct ProjectileType;

struct ProjectileCreateInfo {
    const FrameContext* renderContext = nullptr;
    // The firing unit; may be null.
    Tank* shooter = nullptr;
    I3D::Vector3 position;
    I3D::Vector3 velocity;
    int32_t type = 0;
    int32_t owner = 0;
    float heading = 0;
    const ProjectileLibrary* projectileLibrary = nullptr;
    SpawnInterface* spawn = nullptr;
    UnitScene* scene = nullptr;
    I3D::SpaceManagerInterface* renderManager = nullptr;
    I3D::SpaceManagerInterface* lookupGrid = nullptr;
    // May be null.
    SoundPlayer* sound = nullptr;
    // May be null: the projectile then has no model to draw.
    ModelSource* models = nullptr;
    // The request's split generation.
    int32_t generation = 0;
};

enum TargetMode : int32_t { TargetNone = 0, TargetPoint = 1, TargetUnit = 2 };

// Shells are fired and spent by the hundred every step: they live in a slot
// pool.
class Projectile : public I3D::ManagedObject, public I3D::SlotPooled<Projectile> {
  public:
    static constexpr float kGravity = 9.80665f;
    static constexpr float kLifetime = 30.0f;
    // Sub-projectiles of this generation no longer split.
    static constexpr int32_t kMaxSplitGeneration = 4;
    // Upper bound on the sub-projectiles of one split and the effects of
    // one hit.
    static constexpr int32_t kMaxSpawnCount = 256;

    Projectile();
    ~Projectile() override;
    Projectile(const Projectile&) = delete;
    Projectile& operator=(const Projectile&) = delete;

    void* GetOwner() override { return this; }
    const void* GetKind() override { return Kind(); }
    void SetPos(float x, float y, float z) override { model.SetPos(x, y, z); }
    const float* GetPos() override { return model.GetPos(); }
    void SetVisible(bool v) override { visible = v; }
    bool IsVisible() override { return visible; }
    static const void* Kind() {
        static const int kKind = 0;
        return &kKind;
    }

    // Raises a text exception when the model or its texture cannot be had.
    virtual void Create(const ProjectileCreateInfo& info);
    virtual void Physics(const FrameContext& context);
    virtual void SetTargetPoint(float x, float z);
    virtual void SetTarget(Tank* unit);
    virtual void ForgetUnit(Tank* unit);
    // ForgetUnit for each unit the shell refers to (its target and its
    // shooter) that dies(unit) says is deleted.
    template <class Dies>
    void ForgetDying(const Dies& dies) {
        Tank* aimed = target;
        Tank* shooter = create.shooter;
        if (dies(aimed)) ForgetUnit(aimed);
        if (shooter != aimed && dies(shooter)) ForgetUnit(shooter);
    }
    // True when unit is not the shooter and lies within its size (3D).
    virtual bool HitTest(Tank* unit);
    // Called by the world's collision step: damage, effects, deletion.
    virtual void Hit(Tank* unit);
    // After a device reset: the model's texture again.
    void Init3D();

    const I3D::Vector3& Position() const { return model.position; }
    Tank* Shooter() const { return create.shooter; }
    const ProjectileType& Type() const { return *type; }

    I3D::Vector3 screenPos;
    I3D::Vector3 velocity;
    Tank* target = nullptr;
    int32_t targetMode = TargetNone;
    float creationTime = 0;
    float lastTrailTime = 0;
    int32_t owner = 0;
    ModelInstance model;
    const ProjectileType* type = nullptr;
    ProjectileCreateInfo create;

  private:
    void LoadTexture();
    void Split();
    void EndFlight(float ground);
    void Orient();
    void SpawnEffect(int32_t effect, const I3D::Vector3& at, float delay = 0);
    void Unfile();

    bool filed_ = false;
};

}  // namespace IGAME
