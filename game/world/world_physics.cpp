// The simulation step: units, projectiles, hits, trees, effects, and at the
// end the deletions requested during the step. Lists may grow while they
// are walked (spawns from inside an update), so every walk goes by index
// and reads the count again.

#include "engine/core/prefetch.h"
#include "engine/core/step_guard.h"
#include "game/world/world.h"

namespace IGAME {

using I3D::Vector3;

namespace {
enum PhysicsSection { kTank, kLines, kProjectiles, kCollisions, kTrees, kPfx, kDelete };

constexpr int32_t kEffectsAheadFrom = 1024;

// The first bytes of object ahead of its turn in a walk over a list.
template <class T>
void Prefetch(const T* object, size_t bytes = sizeof(T)) {
    I3D::PrefetchBytes(object, bytes);
}

// A unit's type, unlinked flag and position: its first line.
constexpr size_t kTankPositionBytes = 64;

}  // namespace

void World::Physics(const FrameContext& context) {
    if (!physicsProfileNamed_) {
        physicsProfileNamed_ = true;
        const char* names[] = {"tank",  "lines", "projectiles", "collisions",
                               "trees", "pfx",   "delete"};
        for (int i = 0; i < 7; ++i) physicsProfile_.Name(i, names[i]);
    }
    IEX::Stepped("exception in World::Physics#%d", [&](int& step) {
        frame_ = context;
        I3D::SectionProfile& p = physicsProfile_;
        auto section = [&](int index, auto&& work) {
            step = index;
            p.Begin(index);
            work();
            p.End(index);
        };
        section(kTank, [&] { UnitPhysics(); });
        section(kLines, [] {});
        section(kProjectiles, [&] { ProjectilePhysics(); });
        section(kCollisions, [&] { Collisions(); });
        section(kTrees, [&] { TreePhysics(); });
        section(kPfx, [&] { EffectPhysics(); });
        section(kDelete, [&] { DeleteStep(); });
    });
}

void World::UnitPhysics() {
    // Two units ahead their own lines, one unit ahead the records their
    // handles point at (the handles being among those lines by then).
    for (int32_t i = 0; i < tanks_.Count(); ++i) {
        if (i + 2 < tanks_.Count()) tanks_.Data()[i + 2]->PrefetchStep();
        if (i + 1 < tanks_.Count()) tanks_.Data()[i + 1]->PrefetchFilings();
        tanks_.Data()[i]->Physics(frame_);
    }
}

// A shell's step reads its target, a unit anywhere among thousands, and
// the lookup-grid cells it leaves and enters, and the ground's height
// under where it is going: the walk asks for them a few shells ahead, each
// stage reading only what the stage before has fetched (the shell, then its
// target's address, its cells and the height grid's rows, then the cells'
// entries).
void World::ProjectilePhysics() {
    const float dt = frame_.dt;
    // Where the shell's step is about to move it, in x and z.
    auto next = [dt](const Projectile* shell) {
        return I3D::Vector2{shell->model.position.x + shell->velocity.x * dt,
                            shell->model.position.z + shell->velocity.z * dt};
    };
    for (int32_t i = 0; i < projectiles_.Count(); ++i) {
        Projectile* const* shells = projectiles_.Data();
        const int32_t count = projectiles_.Count();
        if (i + 3 < count) Prefetch(shells[i + 3]);
        if (i + 2 < count) {
            const Projectile* shell = shells[i + 2];
            if (shell->targetMode == TargetUnit && shell->target)
                Prefetch(shell->target, kTankPositionBytes);
            const I3D::Vector2 to = next(shell);
            lookupGrid_.PrefetchCells(shell, to.x, to.y);
            terrain_.PrefetchHeight(to.x, to.y);
        }
        if (i + 1 < count) {
            const Projectile* shell = shells[i + 1];
            const I3D::Vector2 to = next(shell);
            lookupGrid_.PrefetchEntries(shell, to.x, to.y);
        }
        shells[i]->Physics(frame_);
    }
}

void World::Collisions() {
    ObjectList found;
    for (int32_t i = 0; i < tanks_.Count(); ++i) {
        // Its type and position.
        if (i + 4 < tanks_.Count()) Prefetch(tanks_.Data()[i + 4], kTankPositionBytes);
        Tank* unit = tanks_.Data()[i];
        const Vector3 at = unit->GetPos();
        float size = unit->Size();
        found.SetCount(0);
        lookupGrid_.QueryRadiusOfKind(&at.x, size, found, Projectile::Kind());
        for (int32_t k = 0; k < found.Count(); ++k) {
            auto* projectile = static_cast<Projectile*>(found.Data()[k]);
            Tank* shooter = projectile->Shooter();
            if (shooter == unit) continue;
            if (!(I3D::Length(projectile->Position() - at) < size)) continue;
            if (shooter && shooter->owner == unit->owner &&
                I3D::Length(shooter->GetPos() - at) <= kFriendlyFireDistance)
                continue;
            projectile->Hit(unit);
        }
    }
}

void World::TreePhysics() {
    for (int32_t i = 0; i < trees_.Count(); ++i) trees_.Data()[i]->Update(frame_);
}

void World::EffectPhysics() {
    for (int32_t i = 0; i < particleEffects_.Count(); ++i) {
        if (i + 8 < particleEffects_.Count()) Prefetch(particleEffects_.Data()[i + 8]);
        particleEffects_.Data()[i]->Update(frame_.now, frame_.dt);
    }
}

// Only units of this world leave: a stray request frees nothing.
void World::DeleteStep() {
    deadTanks_.DrainFrom(
        tanks_, [&](const auto& dies) { ForgetDyingUnits(dies); },
        [&](Tank* dead) {
            selection_.Remove(dead);
            minimap_.RemoveObject(dead);
            delete dead;
        });
    deadProjectiles_.DrainFrom(projectiles_, [](Projectile* dead) { delete dead; });
    // Hundreds end each step, each withdrawal a chain of misses through the
    // scene's records once about a thousand effects run (their records and
    // lists outgrow the cache): the effects a few turns ahead are asked for
    // meanwhile.
    finishedEffects_.DrainAheadFrom<I3D::ParticleEffect::kEndStages>(
        particleEffects_, kEffectsAheadFrom,
        [](const I3D::ParticleEffect* next, int stage) { next->PrefetchEnd(stage); },
        [](I3D::ParticleEffect* dead) { delete dead; });
}

// The units that die in a step are forgotten together, in one walk over the
// units and one over the shells, whatever their number.
template <class Dies>
void World::ForgetDyingUnits(const Dies& dies) {
    for (int32_t i = 0; i < tanks_.Count(); ++i) tanks_.Data()[i]->ForgetDying(dies);
    for (int32_t i = 0; i < projectiles_.Count(); ++i) projectiles_.Data()[i]->ForgetDying(dies);
}

}  // namespace IGAME
