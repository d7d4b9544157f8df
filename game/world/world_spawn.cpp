// Creation of units, projectiles and effects on request, the lookup-grid
// queries and the deletion requests of the world's spawn interface.

#include "engine/core/step_guard.h"
#include "game/world/world.h"

namespace IGAME {

namespace {

// A half-created object leaves its list again before the error goes on, so
// that nothing later works on fields its Create never set.
template <class T, class Make>
T* AppendAndCreate(I3D::GrowableArray<T*>& list, Make&& create) {
    // The object is in the list while its Create runs. On success the caller gets a pointer that
    // the list also holds, so it must not delete it.
    T* object = new T;
    list.Append(object);
    try {
        create(*object);
    } catch (...) {
        // Remove comes before delete so that the list never holds a pointer to freed memory. The
        // rethrow then skips the rest of the calling Make method, so a unit whose Create failed
        // gets no order and no minimap entry there.
        list.Remove(object);
        delete object;
        throw;
    }
    return object;
}

}  // namespace

void World::CISpawn::ISpawn(const SpawnRequest& request) {
    IEX::Stepped("exception in World::CISpawn::ISpawn#%d", [&](int& step) {
        // The kind is stored before anything can throw, so the number meant for the %d in the
        // message tells which sort of request failed.
        step = request.kind;
        switch (request.kind) {
            case SpawnUnit:
                world_.MakeUnit(request);
                break;
            case SpawnProjectile:
                world_.MakeProjectile(request);
                break;
            case SpawnParticleEffect:
                world_.MakeEffect(request);
                break;
            // An unknown kind creates nothing and raises no error.
            default:
                break;
        }
    });
}

// Fills the create info from the request and from this world's own members, creates the tank, and
// only then gives orders, since Attack, GoTo and FlyTo need a created unit. The info is a local
// that ends with this call, while the pointers in it lead to members of the world.
void World::MakeUnit(const SpawnRequest& request) {
    UnitCreateInfo info;
    info.renderContext = &frame_;
    info.position = request.position;
    info.renderManager = scene_->SpaceManager();
    info.lookupGrid = &lookupGrid_;
    info.scene = &unitScene_;
    info.spawn = &spawn_;
    info.idleCensus = &idleCensus_;
    info.heading = request.heading;
    info.missionMaxSpeed = request.maxSpeed;
    info.owner = request.owner;
    info.type = request.type;
    info.tankLibrary = &tankLibrary_;
    info.projectileLibrary = &projectileLibrary_;
    info.name = request.name;
    info.sound = desc_.sound;
    info.commandable = request.commandable;
    info.highlight = request.highlight;
    info.models = scene_;
    Tank* unit = AppendAndCreate(tanks_, [&](Tank& t) { t.Create(info); });

    // A request may carry both a target and an order; the attack is given first and the movement
    // second.
    if (request.target) unit->Attack(request.target);
    if (request.order == SpawnOrderGoTo) {
        unit->GoTo(request.targetX, request.targetZ);
        // A ground order also moves the unit's home to the goal, with the height taken from the
        // terrain at that point. A flight order leaves home as Create set it.
        unit->home = {request.targetX, terrain_.GetHeight(request.targetX, request.targetZ),
                      request.targetZ};
    } else if (request.order == SpawnOrderFlyTo) {
        unit->FlyTo(request.targetX, request.targetZ);
    }
    minimap_.AddObject(unit);
}

// The request's direction becomes the velocity as it is, without scaling here. The target is set
// after Create, and a request without one skips that call.
void World::MakeProjectile(const SpawnRequest& request) {
    ProjectileCreateInfo info;
    info.renderContext = &frame_;
    info.shooter = request.shooter;
    info.position = request.position;
    info.velocity = request.direction;
    info.type = request.type;
    info.owner = request.owner;
    info.projectileLibrary = &projectileLibrary_;
    info.spawn = &spawn_;
    info.scene = &unitScene_;
    info.renderManager = scene_->SpaceManager();
    info.lookupGrid = &lookupGrid_;
    info.sound = desc_.sound;
    info.models = scene_;
    info.generation = request.generation;
    Projectile* projectile = AppendAndCreate(projectiles_, [&](Projectile& p) { p.Create(info); });
    if (request.target) projectile->SetTarget(request.target);
}

void World::MakeEffect(const SpawnRequest& request) {
    I3D::ParticleEffectCreateInfo info;
    info.position = request.position;
    info.spaceManager = scene_->SpaceManager();
    info.renderer = &effectRenderer_;
    // The delay is passed beside the start time, not added to it.
    info.startTime = frame_.now;
    info.delay = request.delay;
    info.type = request.type;
    // This owner is the link to the clean-up: its EffectFinished puts the effect into
    // finishedEffects_.
    info.owner = &worldPfx_;
    info.library = &effectLibrary_;
    AppendAndCreate(particleEffects_, [&](I3D::ParticleEffect& e) { e.Create(info); });
}

void World::CISpawn::QueryRadiusOfKind(const I3D::Vector3& centre, float radius, ObjectList& list,
                                       const void* kind) {
    // The grid gets the address of the first component, so x, y and z must stay next to each other
    // in this order in Vector3.
    world_.lookupGrid_.QueryRadiusOfKind(&centre.x, radius, list, kind);
}

void World::CISpawn::QueryRadius(const I3D::Vector3& centre, float radius, ObjectList& list) {
    world_.lookupGrid_.QueryRadius(&centre.x, radius, list);
}

void World::CISpawn::RequestUnitDeletion(Tank* unit) {
    // This method leaves tanks_ alone and only passes the request on to deadTanks_.
    world_.deadTanks_.Request(unit);
}

void World::CISpawn::RequestProjectileDeletion(Projectile* projectile) {
    world_.deadProjectiles_.Request(projectile);
}

void World::CIWorldPFX::EffectFinished(I3D::ParticleEffect* effect) {
    world_.finishedEffects_.Request(effect);
}

// ------------------------------------------------------------ ground

float World::CIUnitScene::GetHeight(float x, float z) {
    return world_.terrain_.GetHeight(x, z);
}

I3D::Vector3 World::CIUnitScene::GetNormal(float x, float z) {
    I3D::Vector3 n;
    world_.terrain_.GetNormal(n, x, z);
    return n;
}

void World::CIUnitScene::FindPath(float startX, float startZ, float goalX, float goalZ,
                                  I3D::GrowableArray<I3D::Vector2>& path, bool water) {
    world_.terrain_.FindPath(startX, startZ, goalX, goalZ, path, water);
}

void World::CIUnitScene::DarkenGround(float x, float z, int amount, int radius) {
    // Darkening goes to the scene, whereas height, normal and path come from the terrain.
    world_.scene_->DarkenGround(x, z, amount, radius);
}

}  // namespace IGAME
