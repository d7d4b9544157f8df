#pragma once
// How a running particle effect tells its owner that it has run its course.
// The owner removes and destroys the effect later, outside the update that
// reported it; the effect does nothing more by itself.

namespace I3D {

class ParticleEffect;

class WorldPFXInterface {
  public:
    virtual ~WorldPFXInterface() = default;
    // May be called again at every update until the owner has destroyed it.
    virtual void EffectFinished(ParticleEffect* effect) = 0;
};

}  // namespace I3D
