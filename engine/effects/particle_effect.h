#pragma once
// One running particle effect: a camera-facing square that waits for its
// delay, then lives for its type's lifetime while it moves and turns, and
// finally tells its owner that it has run its course. The type is looked up
// by ID in the library whenever it is needed. Drawing is the renderer's.

#include <cstdint>

#include "engine/core/growable_array.h"
#include "engine/core/matrix.h"
#include "engine/core/slot_pool.h"
#include "engine/scene/managed_object.h"

class IDirect3DTexture8;

namespace I3D {

class ParticleEffectLibrary;
class ParticleFXRenderer;
class WorldPFXInterface;
struct ParticleEffectType;

struct ParticleEffectCreateInfo {
    Vector3 position;
    // The scene's space manager, which decides when the effect is visible.
    SpaceManagerInterface* spaceManager = nullptr;
    // The list of effects to draw that the effect joins while visible.
    ParticleFXRenderer* renderer = nullptr;
    // Clock time of the request; the delay is added to it.
    float startTime = 0;
    float delay = 0;
    int32_t type = 0;
    // Told once the effect has run its course; may be null.
    WorldPFXInterface* owner = nullptr;
    const ParticleEffectLibrary* library = nullptr;
};

// A vertex of the effect's square: position, colour (A8R8G8B8), texture
// coordinate, padded to the 32-byte stride the renderer draws with.
struct EffectVertex {
    float x = 0, y = 0, z = 0;
    uint32_t colour = 0;
    float u = 0, v = 0;
    uint32_t unused[2] = {0, 0};
};
static_assert(sizeof(EffectVertex) == 32);

// Hundreds begin and end every step of a battle: they live in a slot pool.
class ParticleEffect : public ManagedObject, public SlotPooled<ParticleEffect> {
  public:
    // Blocks of 2 MB, those after the first on large pages (see the .cpp).
    static SlotPoolLayout PoolLayout();

    ParticleEffect() = default;
    ~ParticleEffect() override;
    ParticleEffect(const ParticleEffect&) = delete;
    ParticleEffect& operator=(const ParticleEffect&) = delete;

    void* GetOwner() override { return this; }
    const void* GetKind() override { return Kind(); }
    void SetPos(float x, float y, float z) override { position_ = {x, y, z}; }
    const float* GetPos() override { return &position_.x; }
    // Joins the renderer's list when turning visible, leaves it when not.
    void SetVisible(bool visible) override;
    bool IsVisible() override { return visible; }

    static const void* Kind() {
        static const int kKind = 0;
        return &kKind;
    }

    // Draws from the shared random generator in the order: turning
    // direction, start angle, frame offset (each only when its flag is set).
    void Create(const ParticleEffectCreateInfo& info);
    // One frame: now and dt from the game clock.
    void Update(float now, float dt);
    // Asks for the lines that deleting the effect will touch, some
    // deletions before its turn, stage by stage from kEndStages - 1 (its
    // own lines, farthest ahead) down to 0 (see
    // SpaceManagerInterface::PrefetchRemove).
    static constexpr int kEndStages = SpaceManagerInterface::kRemoveStages + 1;
    void PrefetchEnd(int stage) const;
    // Begins the effect again at the given clock time (a viewer looping it).
    void Restart(float startTime) { info_.startTime = startTime; }

    const ParticleEffectType& Type() const;
    const ParticleEffectCreateInfo& Info() const { return info_; }
    const Vector3& Position() const { return position_; }
    float Lifetime() const { return lifetime_; }
    // Below 0 before the effect begins, 1 or more once it has run its course.
    float Age() const { return age_; }
    float Angle() const { return angle_; }
    float Direction() const { return direction_; }
    int32_t FrameOffset() const { return frameOffset_; }
    bool IsCreated() const { return created_; }
    bool IsFinished() const { return created_ && age_ >= 1.0f; }

    // The square in the effect's own plane, corners at -1 and 1.
    const GrowableArray<EffectVertex>& Vertices() const;
    const GrowableArray<uint16_t>& Indices() const;

    // Drawn instead of the type's texture when set (the viewer's choice).
    IDirect3DTexture8* textureOverride = nullptr;
    // Where the renderer's list of visible effects last held the effect;
    // written and read by the renderer only, which checks it before use.
    int32_t visibleIndex = -1;

  private:
    float AgeAt(float now) const;

    Vector3 position_;
    ParticleEffectCreateInfo info_;
    float lifetime_ = 0;
    float age_ = 0;
    float angle_ = 0;
    float direction_ = 1;
    int32_t frameOffset_ = 0;
    bool created_ = false;
};

}  // namespace I3D
