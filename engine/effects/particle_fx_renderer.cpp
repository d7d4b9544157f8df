#include "engine/effects/particle_fx_renderer.h"

namespace I3D {

void ParticleFXRenderer::AddEffect(ParticleEffect* effect) {
    if (effect && visible_.Find(effect) < 0) visible_.Append(effect);
}

void ParticleFXRenderer::RemoveEffect(ParticleEffect* effect) {
    visible_.Remove(effect);
}

bool ParticleFXRenderer::Contains(const ParticleEffect* effect) const {
    for (const ParticleEffect* listed : visible_)
        if (listed == effect) return true;
    return false;
}

}  // namespace I3D
