#pragma once
// How an effect looks at a given age: its brightness, its frame of the
// sprite sheet and its size. The age runs from 0 at the start to 1 at the
// end of the effect's life; anything outside (the frame in which an effect
// finishes, or a broken clock) counts as the nearest end, so no curve ever
// takes the root of a negative number or turns NaN into a colour.

#include <cstdint>

#include "engine/platform/d3d/d3d8.h"

namespace I3D {

struct ParticleEffectType;

// The age limited to [0, 1]; NaN counts as 0.
float ClampedAge(float age);

// Curve number `function` at age t: 0 and unknown numbers give 1.
float CurveValue(int32_t function, float t);

// A = R = G = B = 255 * LightFunction(t), truncated.
D3DCOLOR EffectColour(const ParticleEffectType& type, float age);

// The texture rectangle of the frame shown at an age: u, v of its top-left
// corner and its width and height in texture units.
struct SpriteFrame {
    int32_t frame = 0;
    float u = 0, v = 0, du = 1, dv = 1;
};
SpriteFrame FrameAt(const ParticleEffectType& type, int32_t frameOffset, float age);

// Half the side of the drawn square: SizeFunction(t) * Size * 8.
float HalfSize(const ParticleEffectType& type, float age);

}  // namespace I3D
