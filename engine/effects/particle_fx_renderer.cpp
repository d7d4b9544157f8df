/*
 * Keeps the list of visible effects and turns it into draw calls, one square per effect. Loading
 * the textures gives each textured type its index in the texture list, and that index later picks
 * both the ordering bucket and the texture. A render first orders the list, then sets the drawing
 * state, refills one shared vertex buffer for each effect it draws, and at the end restores the
 * state. Effects carry their own list position, which adding, removing and ordering all update.
 */
#include "engine/effects/particle_fx_renderer.h"

#include <cstring>

#include "engine/core/random.h"
#include "engine/core/step_guard.h"
#include "engine/effects/additive_states.h"
#include "engine/effects/force_feedback_interface.h"
#include "engine/effects/particle_curves.h"
#include "engine/effects/particle_effect_type.h"
#include "engine/resources/render_context.h"
#include "engine/resources/texture_manager.h"

namespace I3D {

namespace {
// EffectVertex must hold its fields in this order, position, colour, then one u, v pair, because
// the device reads the buffer by this format.
constexpr DWORD kEffectVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x142
constexpr UINT kSquareBytes = 4 * sizeof(EffectVertex);
constexpr uint16_t kSquareIndices[6] = {0, 1, 3, 1, 2, 3};
}  // namespace

ParticleFXRenderer::~ParticleFXRenderer() {
    if (square_) square_->Release();
    if (squareIndices_) squareIndices_->Release();
}

void ParticleFXRenderer::Create(const RenderContext* source, ParticleEffectLibrary* library,
                                ForceFeedbackInterface* shakeTarget) {
    library_ = library;
    shakeTarget_ = shakeTarget;
    ReloadTextures(source);
}

// Earlier entries are dropped first: only the new ones are pointed at.
void ParticleFXRenderer::ReloadTextures(const RenderContext* source) {
    source_ = source;
    textures_.SetCount(0);
    // With no device the list stays empty: BucketOf then gives 0 for every effect, and TextureOf
    // yields only overrides.
    if (!library_ || !source_ || !source_->device) return;
    library_->Types().ForEachDefined([&](int64_t, ParticleEffectType& type) {
        if (type.texturePath.empty()) return;
        // Each type with a path adds its own entry, so two types naming the same file still get
        // separate buckets.
        textures_.Append(
            TextureManager::GetTexture(*source_, type.texturePath.c_str(), nullptr, 0));
        type.textureIndex = textures_.Count() - 1;
    });
}

// Effects join and leave by the thousand in a large battle: each knows its
// place in the list, so neither searches it.
int32_t ParticleFXRenderer::IndexOf(const ParticleEffect* effect) const {
    int32_t i = effect->visibleIndex;
    // Clear does not touch the effects, so an old index may be out of range or name another
    // effect's place; only a matching pointer counts as listed.
    return visible_.InRange(i) && visible_.Data()[i] == effect ? i : -1;
}

void ParticleFXRenderer::AddEffect(ParticleEffect* effect) {
    if (!effect || IndexOf(effect) >= 0) return;
    effect->visibleIndex = visible_.Count();
    visible_.Append(effect);
}

// As GrowableArray::Remove: the last effect moves into the freed place.
void ParticleFXRenderer::RemoveEffect(ParticleEffect* effect) {
    int32_t i = effect ? IndexOf(effect) : -1;
    if (i < 0) return;
    effect->visibleIndex = -1;
    visible_.RemoveAt(i);
    // Removing place 1 of 4 moves the effect from place 3 to 1, and it must learn its new index.
    // When the last place was removed, nothing moved and i equals the count.
    if (i < visible_.Count()) visible_.Data()[i]->visibleIndex = i;
}

bool ParticleFXRenderer::Contains(const ParticleEffect* effect) const {
    return effect && IndexOf(effect) >= 0;
}

int32_t ParticleFXRenderer::BucketOf(const ParticleEffect& effect) const {
    int32_t index = effect.Type().textureIndex;
    return textures_.InRange(index) ? index : 0;
}

IDirect3DTexture8* ParticleFXRenderer::TextureOf(const ParticleEffect& effect) const {
    // Ordering ignores the override, so an overridden effect can split a run and cost extra
    // texture changes.
    if (effect.textureOverride) return effect.textureOverride;
    return textures_.CheckedGet(BucketOf(effect), nullptr);
}

void ParticleFXRenderer::OrderVisible(const Matrix4& view, int32_t bucketCount) {
    order_.Order(visible_, view, bucketCount,
                 [this](const ParticleEffect* e) { return BucketOf(*e); });
    // Ordering moved the pointers, so the positions are written again; otherwise IndexOf would
    // miss listed effects, and AddEffect could list one twice.
    for (int32_t i = 0; i < visible_.Count(); ++i) visible_.Data()[i]->visibleIndex = i;
}

void ParticleFXRenderer::Render(const RenderContext& context) {
    IEX::Guarded("ParticleFXRenderer::Render", [&] { RenderSteps(context); });
}

void ParticleFXRenderer::RenderSteps(const RenderContext& context) {
    // A library without any texture still gets one bucket, drawn untextured.
    OrderVisible(context.view, textures_.Count() > 0 ? textures_.Count() : 1);
    IDirect3DDevice8* device = context.device;
    if (!device || !MakeBuffers(device)) return;
    SetDrawState(device);
    IDirect3DBaseTexture8* current = nullptr;
    // Unbinding matches current being null, so the comparison in the loop holds from the first
    // effect, even an untextured one.
    device->SetTexture(0, nullptr);
    for (ParticleEffect* effect : visible_) {
        // Written as a negation so that a NaN age is skipped too; a skipped effect gives no shake
        // either.
        if (!(effect->Age() >= 0.0f)) continue;  // not begun
        IDirect3DTexture8* texture = TextureOf(*effect);
        if (texture != current) {
            device->SetTexture(0, texture);
            current = texture;
        }
        DrawEffect(device, *effect, context.view);
        Shake(*effect);
    }
    RestoreState(device, context);
}

bool ParticleFXRenderer::MakeBuffers(IDirect3DDevice8* device) {
    if (!square_ &&
        FAILED(device->CreateVertexBuffer(kSquareBytes, D3DUSAGE_WRITEONLY, kEffectVertexFormat,
                                          D3DPOOL_MANAGED, &square_)))
        square_ = nullptr;
    if (!squareIndices_) {
        BYTE* data = nullptr;
        if (SUCCEEDED(device->CreateIndexBuffer(sizeof kSquareIndices, D3DUSAGE_WRITEONLY,
                                                D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                                &squareIndices_)) &&
            squareIndices_ && SUCCEEDED(squareIndices_->Lock(0, 0, &data, 0)) && data) {
            std::memcpy(data, kSquareIndices, sizeof kSquareIndices);
            squareIndices_->Unlock();
        }
    }
    return square_ && squareIndices_;
}

void ParticleFXRenderer::SetDrawState(IDirect3DDevice8* device) {
    SetBlendState(device);
    device->SetVertexShader(kEffectVertexFormat);
    device->SetStreamSource(0, square_, sizeof(EffectVertex));
    device->SetIndices(squareIndices_, 0);
}

void ParticleFXRenderer::SetBlendState(IDirect3DDevice8* device) {
    I3D::SetAdditiveKeyedStates(device);
    // SquareTransform already includes the view, so the device's own view must be the identity or
    // it would apply twice.
    const Matrix4 identity = Matrix4::Identity();
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
}

// The world transform keeps the last effect's matrix.
void ParticleFXRenderer::RestoreState(IDirect3DDevice8* device, const RenderContext& context) {
    device->SetTransform(D3DTS_VIEW, &context.view);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

// The square stays in its own plane (x, y) and is turned, scaled and moved
// to the effect's centre in view space, so it always faces the camera.
Matrix4 ParticleFXRenderer::SquareTransform(const ParticleEffect& effect, const Matrix4& view) {
    // Turning and scaling come before the move; the other way round, they would also swing and
    // stretch the centre's offset from the camera.
    float s = HalfSize(effect.Type(), effect.Age());
    return Matrix4::RotationZ(effect.Angle()) * Matrix4::Scaling(s, s, 1.0f) *
           Matrix4::Translation(TransformCoord(effect.Position(), view));
}

void ParticleFXRenderer::SquareVertices(const ParticleEffect& effect, EffectVertex out[4]) {
    const ParticleEffectType& type = effect.Type();
    D3DCOLOR colour = EffectColour(type, effect.Age());
    SpriteFrame f = FrameAt(type, effect.FrameOffset(), effect.Age());
    // The corners run round the frame: with u 0.25, v 0.5 and du, dv 0.25 they are (0.25, 0.5),
    // (0.5, 0.5), (0.5, 0.75) and (0.25, 0.75).
    const float uv[4][2] = {
        {f.u, f.v}, {f.u + f.du, f.v}, {f.u + f.du, f.v + f.dv}, {f.u, f.v + f.dv}};
    const GrowableArray<EffectVertex>& corners = effect.Vertices();
    for (int i = 0; i < 4; ++i) {
        out[i] = corners.CheckedGet(i, EffectVertex{});
        out[i].colour = colour;
        out[i].u = uv[i][0];
        out[i].v = uv[i][1];
    }
}

void ParticleFXRenderer::DrawEffect(IDirect3DDevice8* device, const ParticleEffect& effect,
                                    const Matrix4& view) {
    Matrix4 world = SquareTransform(effect, view);
    device->SetTransform(D3DTS_WORLD, &world);
    BYTE* data = nullptr;
    // A failed lock drops only this square; RenderSteps goes on and still applies the effect's
    // shake.
    if (FAILED(square_->Lock(0, 0, &data, 0)) || !data) return;
    SquareVertices(effect, reinterpret_cast<EffectVertex*>(data));
    square_->Unlock();
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
}

// Drawn for every effect, also with no shake, so the random sequence does
// not depend on the library's values.
void ParticleFXRenderer::Shake(const ParticleEffect& effect) {
    // A remainder of 150 gives 50 and so 0.5. Separate statements fix the draw order z, y, x, and
    // the numbers are used up even with no shake target.
    float z = float(Random() % 201 - 100) * 0.01f;
    float y = float(Random() % 201 - 100) * 0.01f;
    float x = float(Random() % 201 - 100) * 0.01f;
    if (shakeTarget_)
        shakeTarget_->AddForce(effect.Position(), Vector3{x, y, z} * effect.Type().shake);
}

}  // namespace I3D
