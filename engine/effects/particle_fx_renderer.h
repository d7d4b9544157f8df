#pragma once
// Draws the visible particle effects of one world: each effect is one
// camera-facing square, added onto the picture (additive blending), drawn
// roughly far to near with the effects of one texture grouped, and every
// drawn effect pushes the camera by its type's shake.
//
// The set of effects to draw is filled by the effects themselves: they join
// it when the scene makes them visible and leave it when they turn
// invisible or are destroyed. An effect appears at most once.
//
// The renderer owns the list of the library's textures (the cache keeps
// their references); each type's texture index points into it.

#include <cstdint>

#include "engine/core/growable_array.h"
#include "engine/effects/particle_effect.h"
#include "engine/effects/particle_fx_order.h"
#include "engine/platform/d3d/d3d8.h"

namespace I3D {

class ForceFeedbackInterface;
class ParticleEffectLibrary;
struct RenderContext;

class ParticleFXRenderer {
  public:
    ParticleFXRenderer() = default;
    virtual ~ParticleFXRenderer();
    ParticleFXRenderer(const ParticleFXRenderer&) = delete;
    ParticleFXRenderer& operator=(const ParticleFXRenderer&) = delete;

    // Keeps the three and loads the library's textures. source may be null
    // (a world that is never drawn): then no texture is loaded. Texture
    // errors pass on unchanged.
    void Create(const RenderContext* source, ParticleEffectLibrary* library,
                ForceFeedbackInterface* shakeTarget);
    // Fetches every texture again (after the texture cache was emptied for
    // a new device) and points the types at the new entries.
    void ReloadTextures(const RenderContext* source);

    // No effect is listed twice; adding a listed effect does nothing.
    void AddEffect(ParticleEffect* effect);
    // Removing an effect that is not listed does nothing.
    void RemoveEffect(ParticleEffect* effect);
    // Forgets every listed effect (a world being rebuilt).
    void Clear() { visible_.SetCount(0); }

    // Orders the list and draws every listed effect that has begun. Any
    // failure but a text becomes "ParticleFXRenderer::Render".
    void Render(const RenderContext& context);

    int32_t Count() const { return visible_.Count(); }
    bool Contains(const ParticleEffect* effect) const;
    const GrowableArray<ParticleEffect*>& VisibleEffects() const { return visible_; }
    const GrowableArray<IDirect3DTexture8*>& Textures() const { return textures_; }
    // The bucket an effect is ordered in: its type's texture index, or 0
    // when that index is outside the texture list.
    int32_t BucketOf(const ParticleEffect& effect) const;
    // What an effect is drawn with: its override, else its bucket's texture
    // (none when the library has no texture at all).
    IDirect3DTexture8* TextureOf(const ParticleEffect& effect) const;

    // The square of an effect as drawn at its age: its corners in its own
    // plane with colour and sprite-frame coordinates, and the transform
    // that turns, scales and moves it to its centre in view space.
    static void SquareVertices(const ParticleEffect& effect, EffectVertex out[4]);
    static Matrix4 SquareTransform(const ParticleEffect& effect, const Matrix4& view);

  protected:
    // Orders the visible list: texture runs within the depth window (one
    // bucket: plain far to near).
    void OrderVisible(const Matrix4& view, int32_t bucketCount);
    // The additive drawing state, and the state the rest of the frame expects.
    static void SetBlendState(IDirect3DDevice8* device);
    static void RestoreState(IDirect3DDevice8* device, const RenderContext& context);

  private:
    // The effect's place in the list, or -1 when it is not listed.
    int32_t IndexOf(const ParticleEffect* effect) const;
    void RenderSteps(const RenderContext& context);
    void SetDrawState(IDirect3DDevice8* device);
    void DrawEffect(IDirect3DDevice8* device, const ParticleEffect& effect, const Matrix4& view);
    void Shake(const ParticleEffect& effect);
    bool MakeBuffers(IDirect3DDevice8* device);

    GrowableArray<ParticleEffect*> visible_;
    GrowableArray<IDirect3DTexture8*> textures_;
    const RenderContext* source_ = nullptr;
    ParticleEffectLibrary* library_ = nullptr;
    ForceFeedbackInterface* shakeTarget_ = nullptr;
    ParticleFXOrder order_;
    // Every effect's square is streamed through these; made at the first
    // render (resources outlive the device that made them).
    IDirect3DVertexBuffer8* square_ = nullptr;
    IDirect3DIndexBuffer8* squareIndices_ = nullptr;
};

}  // namespace I3D
