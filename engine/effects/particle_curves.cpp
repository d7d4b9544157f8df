/*
 * Turns an effect's age into colour, sheet frame and size. All three limit the age through
 * ClampedAge, colour and size by way of CurveValue with a curve number from the type.
 */
#include "engine/effects/particle_curves.h"

#include <cmath>

#include "engine/effects/particle_effect_type.h"

namespace I3D {

float ClampedAge(float age) {
    if (!(age > 0.0f)) return 0.0f;  // also NaN
    return age < 1.0f ? age : 1.0f;
}

float CurveValue(int32_t function, float t) {
    t = ClampedAge(t);
    switch (function) {
        case 1:
            return t;
        case 2:
            return 1.0f - t;
        case 3:
            // Cases 3 and 4 both rise from 0 to 1 at t = 0.5 and fall back, but 4 is fuller: at t
            // = 0.1 it gives 0.6 against 0.36.
            return 4.0f * t * (1.0f - t);
        case 4:
            return 2.0f * std::sqrt(t * (1.0f - t));
        case 5:
            return 0.7f * t + 0.3f;
        case 6:
            return 1.0f - 0.7f * t;
        default:
            return 1.0f;
    }
}

D3DCOLOR EffectColour(const ParticleEffectType& type, float age) {
    uint32_t c = uint32_t(int32_t(255.0f * CurveValue(type.lightFunction, age))) & 0xFFu;
    return c * 0x01010101u;
}

SpriteFrame FrameAt(const ParticleEffectType& type, int32_t frameOffset, float age) {
    int64_t columns = type.xFrames > 0 ? type.xFrames : 1;
    int64_t rows = type.yFrames > 0 ? type.yFrames : 1;
    int64_t n = type.FrameCount();
    if (n < 1) n = 1;
    int64_t step = int64_t(float(n) * ClampedAge(age));
    // At age 1 step equals n, so the modulo wraps to the starting frame instead of leaving the
    // sheet.
    int64_t frame = (step + frameOffset) % n;
    if (frame < 0) frame += n;
    SpriteFrame f;
    f.frame = int32_t(frame);
    f.du = 1.0f / float(columns);
    f.dv = 1.0f / float(rows);
    // Frames run row by row: with 4 columns, frame 6 lies in column 2 of row 1, so u is 0.5.
    f.u = float(frame % columns) * f.du;
    f.v = float(frame / columns) * f.dv;
    return f;
}

float HalfSize(const ParticleEffectType& type, float age) {
    return CurveValue(type.sizeFunction, age) * type.size * 8.0f;
}

}  // namespace I3D
