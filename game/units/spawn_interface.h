#pragma once
// The one way units, projectiles and the mission start create objects in a
// running world, ask the lookup grid who is near, and ask for deletions.
// The world implements it and hands it to every object it creates; objects
// never create one another directly.

#include <cstdint>

#include "engine/core/fixed_text.h"
#include "engine/core/growable_array.h"
#include "engine/core/matrix.h"

namespace I3D {
class ManagedObject;
}

namespace IGAME {

class Tank;
class Projectile;

enum SpawnKind : int32_t {
    SpawnUnit = 1,
    SpawnProjectile = 2,
    SpawnParticleEffect = 3,
};

// Orders a unit request may carry; any other value gives no order.
enum SpawnOrder : int32_t {
    SpawnOrderNone = 0,
    SpawnOrderGoTo = 1,
    SpawnOrderFlyTo = 4,
};

// Senders fill the fields their kind uses; the others keep these defaults.
struct SpawnRequest {
    int32_t kind = 0;
    // Unit type, projectile type or particle-effect index.
    int32_t type = 0;
    // The side of the new unit or projectile.
    int32_t owner = 0;
    // Units: SpawnOrderGoTo or SpawnOrderFlyTo towards (targetX, targetZ).
    int32_t order = SpawnOrderNone;
    bool commandable = true;
    bool highlight = false;
    I3D::Vector3 position;
    // Projectiles: the launch velocity.
    I3D::Vector3 direction;
    // Units: attack this unit at once; projectiles: fly at this unit.
    Tank* target = nullptr;
    // Projectiles: the firing unit.
    Tank* shooter = nullptr;
    // Units: starting heading in radians.
    float heading = 0;
    // Effects: start delay in seconds.
    float delay = 0;
    float targetX = 0;
    float targetZ = 0;
    // Units: per-unit speed limit; 10000 stands for none.
    float maxSpeed = 10000.0f;
    I3D::Text1024 name;
    // Projectiles: how many splits led to this one (0 for a shot); splitting
    // stops at a fixed depth so that a type splitting into itself ends.
    int32_t generation = 0;
};

using ObjectList = I3D::GrowableArray<I3D::ManagedObject*>;

class SpawnInterface {
  public:
    virtual ~SpawnInterface() = default;

    // Creates the object the request describes; a kind other than unit,
    // projectile or effect does nothing.
    virtual void ISpawn(const SpawnRequest& request) = 0;
    // Appends to list every object of that kind (a GetKind identifier)
    // strictly within radius of centre in the ground plane.
    virtual void QueryRadiusOfKind(const I3D::Vector3& centre, float radius, ObjectList& list,
                                   const void* kind) = 0;
    // The same for objects of every kind.
    virtual void QueryRadius(const I3D::Vector3& centre, float radius, ObjectList& list) = 0;
    // Deletions happen at the end of the world's physics step; asking twice
    // for the same object in one step is allowed and deletes it once.
    virtual void RequestUnitDeletion(Tank* unit) = 0;
    virtual void RequestProjectileDeletion(Projectile* projectile) = 0;
};

}  // namespace IGAME
