/*
 * Flies one shell from launch to its end. Create copies the launch data, loads the model and files
 * the shell in the lookup grid and render manager; Physics then steers, moves, ends and refiles it
 * once a step, while HitTest and Hit serve collisions found from outside. The shell does not
 * delete itself: it asks create.spawn, through which its effects and split parts go too. The
 * helpers in create may be null, and the steps that need them are then skipped.
 */
#include "game/units/projectile.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/exceptions.h"
#include "engine/core/random.h"
#include "game/units/model_source.h"
#include "game/units/projectile_library.h"
#include "game/units/sound_player.h"
#include "game/units/tank.h"
#include "game/units/unit_matrices.h"
#include "game/units/unit_scene.h"

namespace IGAME {

using I3D::Vector3;

namespace {

constexpr float kWaterLevel = -19.0f;
constexpr float kTrailInterval = 0.08f;

// Stands in until Create picks a type, and when there is no library, so that type can be read
// without a null check.
const ProjectileType& FallbackType() {
    static const ProjectileType kType{};
    return kType;
}

// Counts come from the type data: a negative one becomes 0, and 1000 becomes 256.
int32_t SpawnCount(int32_t n) {
    return std::clamp(n, 0, Projectile::kMaxSpawnCount);
}

}  // namespace

Projectile::Projectile() : model(this) {
    type = &FallbackType();
}

Projectile::~Projectile() {
    Unfile();
}

// The removals mirror the additions in Create, with the same test on model.model. Clearing filed_
// makes a second call remove nothing.
void Projectile::Unfile() {
    if (filed_) {
        if (create.lookupGrid) create.lookupGrid->Remove(this);
        if (model.model && create.renderManager) create.renderManager->Remove(&model);
        filed_ = false;
    }
    model.removed = true;
}

void Projectile::Create(const ProjectileCreateInfo& info) {
    create = info;
    velocity = info.velocity;
    // A target must be set after Create and before the first Physics, which asks for the deletion
    // of a shell in this mode.
    targetMode = TargetNone;
    creationTime = info.renderContext ? info.renderContext->now : 0.0f;
    // This points at the library's own entry, not a copy, so the entry must stay in place while
    // the shell lives.
    type = info.projectileLibrary ? &info.projectileLibrary->Get(info.type) : &FallbackType();
    owner = info.owner;

    if (!type->model.empty() && info.models) {
        model.SetModel(info.models->GetModel(type->model.c_str()));
        LoadTexture();
    }

    model.position = info.position;
    if (info.renderContext)
        screenPos = I3D::TransformCoord(info.position, info.renderContext->viewProjection);
    // Filing comes after the loading that can raise, so a failed load leaves filed_ false and the
    // destructor has nothing to take out. The position is set first because the shell is filed by
    // it.
    if (info.lookupGrid) info.lookupGrid->Add(this);
    if (model.model && info.renderManager) info.renderManager->Add(&model);
    filed_ = true;
    Vector3 normal(0, 1, 0);
    if (info.scene) normal = info.scene->GetNormal(info.position.x, info.position.z);
    model.world = OrientOnGround(info.position, info.heading, normal);

    if (info.sound && !type->launchSound.empty())
        info.sound->PlaySound(type->launchSound.c_str(), 5, screenPos.x);
    if (type->launchPfx != 0) SpawnEffect(type->launchPfx, info.position);
}

void Projectile::LoadTexture() {
    // Cleared first, so that a failed load leaves null and not the texture from before a device
    // reset.
    model.texture = nullptr;
    const char* name = create.models->GetTextureName(model.model);
    if (!name || !*name) return;
    std::string path = std::string("Textures\\") + name;
    model.SetTexture(create.models->GetTexture(path.c_str()));
    if (!model.texture) throw IEX::TextException("Projectile::Create#loading texture: " + path);
}

void Projectile::Init3D() {
    if (model.model && create.models) LoadTexture();
}

// The coordinates are not used; the mode alone keeps Physics from asking for deletion.
void Projectile::SetTargetPoint(float, float) {
    targetMode = TargetPoint;
}

void Projectile::SetTarget(Tank* unit) {
    target = unit;
    targetMode = unit ? TargetUnit : TargetNone;
}

void Projectile::ForgetUnit(Tank* unit) {
    if (target == unit) {
        targetMode = TargetNone;
        target = nullptr;
    }
    if (create.shooter == unit) create.shooter = nullptr;
}

bool Projectile::HitTest(Tank* unit) {
    if (unit == create.shooter) return false;
    return I3D::Length(unit->GetPos() - model.position) < unit->Size();
}

void Projectile::SpawnEffect(int32_t effect, const Vector3& at, float delay) {
    if (!create.spawn) return;
    SpawnRequest request;
    request.kind = SpawnParticleEffect;
    request.type = effect;
    request.position = at;
    request.delay = delay;
    create.spawn->ISpawn(request);
}

void Projectile::Physics(const FrameContext& context) {
    try {
        float dt = context.dt;
        float now = context.now;
        // This also catches a shell whose target was forgotten in flight. The request does not end
        // the step, and the members are still used below, so the deletion must wait until the step
        // is over.
        if (targetMode == TargetNone && create.spawn) create.spawn->RequestProjectileDeletion(this);
        Vector3& p = model.position;
        if (targetMode == TargetUnit && target) {
            const Vector3& at = target->GetPos();
            float dz = at.z - p.z;
            if (dz != 0) {
                // atan covers only half a turn, so a target behind needs pi added: 1 to the side
                // and -1 ahead gives -0.785 + 3.142 = 2.356. With dz at 0 the old heading stays,
                // which avoids the division.
                float h = std::atan((at.x - p.x) / dz);
                create.heading = dz < 0 ? h + 3.14159265f : h;
            }
            if (type->split && I3D::Length(at - p) < type->splitDist) Split();
        }
        // Velocity changes before position, so the new speed already counts in this step: from
        // rest with dt = 0.1 the speed is -0.98 and the drop 0.098.
        velocity.y -= dt * kGravity;
        p += velocity * dt;

        // Without a scene the ground lies so deep that only water or age ends the flight.
        float ground = create.scene ? create.scene->GetHeight(p.x, p.z) : -1e30f;
        bool flying = ground <= p.y && p.y >= kWaterLevel && now - creationTime <= kLifetime;
        if (!flying) EndFlight(ground);
        Orient();
        if (filed_) {
            if (create.lookupGrid) create.lookupGrid->Update(this);
            if (model.model && create.renderManager) create.renderManager->Update(&model);
        }
        // lastTrailTime starts at 0, so the first puff comes on the first step once game time is
        // past the interval. A long step still gives a single puff.
        if (type->trail && now - lastTrailTime > kTrailInterval) {
            lastTrailTime = now;
            if (type->trailPfx != 0) SpawnEffect(type->trailPfx, p);
        }
    } catch (...) {
        throw IEX::TextException("exception in Projectile::Physics");
    }
}

// A type that splits into itself (or a cycle of such types) would split
// again within the same step without end; the generation stops it.
void Projectile::Split() {
    if (create.generation >= kMaxSplitGeneration || !create.spawn) return;
    int32_t count = SpawnCount(type->splitNum);
    for (int32_t i = 0; i < count; ++i) {
        // For a non-negative random number the factor runs from -50 to 50, and 0.02 scales it to
        // -1 to 1: a splitSpeed of 20 adds up to 20 either way. The vertical speed passes on
        // unchanged.
        float sz = float((I3D::Random() % 101) - 50) * type->splitSpeed * 0.02f;
        float sx = float((I3D::Random() % 101) - 50) * type->splitSpeed * 0.02f;
        SpawnRequest part;
        part.kind = SpawnProjectile;
        part.type = type->splitId;
        part.owner = owner;
        part.position = model.position;
        // This is the full velocity of the part, not a unit vector.
        part.direction = Vector3(velocity.x + sx, velocity.y, velocity.z + sz);
        part.target = target;
        part.shooter = create.shooter;
        part.generation = create.generation + 1;
        create.spawn->ISpawn(part);
    }
    create.spawn->RequestProjectileDeletion(this);
    if (type->splitPfx != 0) SpawnEffect(type->splitPfx, model.position);
}

void Projectile::EndFlight(float ground) {
    const Vector3& p = model.position;
    bool inGround = p.y < ground;
    if (inGround && create.scene) create.scene->DarkenGround(p.x, p.z, 64, 0);
    // A shell that times out counts as a miss too. Two misses take an accuracy of 1 to 0.8 and
    // then 0.64; a hit sets it back to 1.
    if (create.shooter && type->hitFeedback) create.shooter->accuracy *= 0.8f;
    if (create.spawn) create.spawn->RequestProjectileDeletion(this);
    // Ground is tested first, so a shell below both the terrain and the water level gets the
    // ground effect. One that ran out of time above both gets none.
    if (inGround) {
        if (type->groundHitPfx != 0) SpawnEffect(type->groundHitPfx, p);
    } else if (p.y < kWaterLevel) {
        if (type->waterHitPfx != 0) SpawnEffect(type->waterHitPfx, p);
    }
}

// A vertical flight has no sideways direction; the last frame's
// orientation is kept then.
void Projectile::Orient() {
    // Level and at right angles to the flight: velocity (0, 0, 10) gives right (1, 0, 0), up (0,
    // 1, 0) and forward (0, 0, 1).
    Vector3 right = I3D::Normalize(Vector3(velocity.z, 0, -velocity.x));
    if (right == Vector3()) {
        model.world.SetRow(3, model.position, 1);
        return;
    }
    Vector3 up = I3D::Normalize(I3D::Cross(velocity, right));
    Vector3 forward = I3D::Normalize(velocity);
    model.world.SetRow(0, right, 0);
    model.world.SetRow(1, up, 0);
    model.world.SetRow(2, forward, 0);
    model.world.SetRow(3, model.position, 1);
}

void Projectile::Hit(Tank* unit) {
    if (create.spawn) create.spawn->RequestProjectileDeletion(this);
    unit->Damage(create.shooter, type->hitAmount);
    if (create.shooter && type->hitFeedback) create.shooter->accuracy = 1.0f;
    if (type->hitPfx == 0) return;
    int32_t count = SpawnCount(type->hitPfxNum);
    for (int32_t i = 0; i < count; ++i) {
        // Delays run from 0 to 0.495 seconds, so the effects do not all start together. The draws
        // are separate statements because the order of evaluation inside one argument list is not
        // fixed.
        float delay = float(I3D::Random() % 100) * 0.005f;
        float dz = float((I3D::Random() % 100) - 50) * type->hitPfxSpread * 0.02f;
        float dy = float((I3D::Random() % 100) - 50) * type->hitPfxSpread * 0.02f;
        float dx = float((I3D::Random() % 100) - 50) * type->hitPfxSpread * 0.02f;
        SpawnEffect(type->hitPfx, model.position + Vector3(dx, dy, dz), delay);
    }
}

}  // namespace IGAME
