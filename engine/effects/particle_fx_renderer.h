#pragma once
// The set of particle effects to draw this frame. Effects join it when the
// scene makes them visible and leave it when they turn invisible or are
// destroyed; drawing walks it. An effect appears at most once.

#include <cstdint>

#include "engine/core/growable_array.h"

namespace I3D {

class ParticleEffect;

class ParticleFXRenderer {
  public:
    virtual ~ParticleFXRenderer() = default;

    // No effect is listed twice; adding a listed effect does nothing.
    void AddEffect(ParticleEffect* effect);
    // Removing an effect that is not listed does nothing.
    void RemoveEffect(ParticleEffect* effect);
    // Forgets every listed effect (a world being rebuilt).
    void Clear() { visible_.SetCount(0); }

    int32_t Count() const { return visible_.Count(); }
    bool Contains(const ParticleEffect* effect) const;
    const GrowableArray<ParticleEffect*>& VisibleEffects() const { return visible_; }

  private:
    GrowableArray<ParticleEffect*> visible_;
};

}  // namespace I3D
