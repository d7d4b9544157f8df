#include "engine/effects/particle_effect.h"

#include "engine/core/prefetch.h"
#include "engine/core/random.h"
#include "engine/effects/particle_effect_type.h"
#include "engine/effects/particle_fx_renderer.h"
#include "engine/effects/world_pfx_interface.h"

namespace I3D {

namespace {
const ParticleEffectType& DefaultType() {
    static const ParticleEffectType kDefault;
    return kDefault;
}
}  // namespace

// A big battle runs thousands of effects, megabytes of them, and each step
// walks them all (their updates) and ends hundreds spread over them (their
// deletions): on 64 KB blocks of small pages nearly every effect cost a
// page-table walk. A mission's few hundred effects fit the first block, on
// small pages, so that its memory stays as it was; the blocks after it ask
// the kernel for large pages, and go back to the heap once no effect runs.
SlotPoolLayout ParticleEffect::PoolLayout() {
    SlotPoolLayout layout;
    layout.blockBytes = size_t(1) << 21;
    layout.firstBlockSlots = 512;
    layout.largePagesAfterFirst = true;
    return layout;
}

ParticleEffect::~ParticleEffect() {
    if (info_.renderer) info_.renderer->RemoveEffect(this);
    if (created_ && info_.spaceManager) info_.spaceManager->Remove(this);
}

void ParticleEffect::PrefetchEnd(int stage) const {
    if (stage == kEndStages - 1) {
        I3D::PrefetchBytes(this, sizeof(*this));
        return;
    }
    if (created_ && info_.spaceManager) info_.spaceManager->PrefetchRemove(this, stage);
}

const ParticleEffectType& ParticleEffect::Type() const {
    return info_.library ? info_.library->Get(info_.type) : DefaultType();
}

void ParticleEffect::SetVisible(bool visibleNow) {
    if (visibleNow != visible && info_.renderer) {
        if (visibleNow)
            info_.renderer->AddEffect(this);
        else
            info_.renderer->RemoveEffect(this);
    }
    visible = visibleNow;
}

void ParticleEffect::Create(const ParticleEffectCreateInfo& info) {
    created_ = true;
    info_ = info;
    position_ = info.position;
    info_.startTime = info.startTime + info.delay;
    textureOverride = nullptr;

    const ParticleEffectType& type = Type();
    direction_ = type.rotationDirRandom ? ((Random() & 1) ? -1.0f : 1.0f) : 1.0f;
    angle_ = type.rotationStartRandom ? float(Random() % 1000) * 0.001f * 6.2831855f : 0.0f;
    lifetime_ = type.lifeTime;
    // Below 0 while a delay runs, so that a delayed effect drawn before its
    // first update stays hidden; 0 without a delay.
    age_ = info.delay > 0 ? AgeAt(info.startTime) : 0.0f;
    frameOffset_ = type.randomizeOffset ? Random() % type.FrameCount() : 0;

    if (info_.spaceManager) info_.spaceManager->Add(this);
}

namespace {

// Every effect is the same square, turned, scaled and moved when drawn, so
// one copy serves them all: starting and ending an effect allocates nothing
// but the effect.
struct Square {
    Square() {
        static const float kCorners[4][4] = {
            {-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}};
        for (const auto& c : kCorners) {
            EffectVertex v;
            v.x = c[0];
            v.y = c[1];
            v.colour = 0xFFFFFFFFu;
            v.u = c[2];
            v.v = c[3];
            vertices.Append(v);
        }
        for (uint16_t i : {0, 1, 3, 1, 2, 3}) indices.Append(i);
    }
    GrowableArray<EffectVertex> vertices{4};
    GrowableArray<uint16_t> indices{6};
};

const Square& SharedSquare() {
    static const Square kSquare;
    return kSquare;
}

}  // namespace

// Only a created effect has its square.
const GrowableArray<EffectVertex>& ParticleEffect::Vertices() const {
    static const GrowableArray<EffectVertex> kNone;
    return created_ ? SharedSquare().vertices : kNone;
}

const GrowableArray<uint16_t>& ParticleEffect::Indices() const {
    static const GrowableArray<uint16_t> kNone;
    return created_ ? SharedSquare().indices : kNone;
}

// A lifetime of 0 or below would never reach 1 (or divide by zero): such an
// effect is finished as soon as it has begun.
float ParticleEffect::AgeAt(float now) const {
    float elapsed = now - info_.startTime;
    if (lifetime_ > 0) return elapsed / lifetime_;
    return elapsed >= 0 ? 1.0f : -1.0f;
}

void ParticleEffect::Update(float now, float dt) {
    age_ = AgeAt(now);
    if (age_ < 0) return;
    const ParticleEffectType& type = Type();
    position_ += type.movement * dt;
    angle_ += type.rotation * direction_ * dt;
    if (age_ >= 1.0f && info_.owner) info_.owner->EffectFinished(this);
}

}  // namespace I3D
