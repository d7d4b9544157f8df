/*
 * Runs a small battle in memory. The constructor loads both type libraries from INI texts, and
 * ISpawn then builds units and shells on request and wires them to the world's own grid, scene,
 * sound and census. Step moves units, then shells, then looks for hits, then deletes. Units and
 * shells call back into the world while they are being updated, so deletion requests are just
 * collected and carried out by DeleteDead at the end of the step. Requests and effects stay
 * recorded for the tests to read.
 */
#include "unit_world.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/exceptions.h"

namespace korvex_test {

using IGAME::Projectile;
using IGAME::Tank;

// The path is recorded before the failure switch is looked at, so a failed load still shows up in
// loaded.
void* TestModels::GetModel(const char* path) {
    loaded.push_back(path);
    if (failModel) throw std::runtime_error("bad");
    return &model;
}

void* TestModels::GetTexture(const char* path) {
    textures.push_back(path);
    // Comes before missingTexture, so with both switches set the exception wins over the null.
    if (textureText) throw IEX::TextException("TextureManager: broken");
    return missingTexture ? nullptr : &texture;
}

void ListGrid::Add(I3D::ManagedObject* object) {
    objects_.push_back(object);
}

void ListGrid::Remove(I3D::ManagedObject* object) {
    auto it = std::find(objects_.begin(), objects_.end(), object);
    // Takes out one entry: an object filed twice stays filed once, and one that is not filed
    // changes nothing.
    if (it != objects_.end()) objects_.erase(it);
}

void ListGrid::Update(I3D::ManagedObject* object) {
    // Counting is enough, because Query reads positions afresh from the objects and nothing is
    // sorted by place.
    ++updates;
    (void)object;
}

bool ListGrid::Holds(I3D::ManagedObject* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

void ListGrid::Query(const I3D::Vector3& c, float radius, IGAME::ObjectList& list,
                     const void* kind) const {
    for (I3D::ManagedObject* object : objects_) {
        if (kind && object->GetKind() != kind) continue;
        const float* p = object->GetPos();
        // Distance is measured on the ground plane; height plays no part, so callers that care
        // about it must test again, as Collide does.
        float dx = p[0] - c.x, dz = p[2] - c.z;
        // The bound is strict: an object 3 and 4 away is at distance 5 and is not found with
        // radius 5.
        if (dx * dx + dz * dz < radius * radius) list.Append(object);
    }
}

void TestScene::FindPath(float sx, float sz, float gx, float gz,
                         I3D::GrowableArray<I3D::Vector2>& path, bool water) {
    ++pathRequests;
    lastPathWater = water;
    // Emptied first, since the caller may pass the array of an earlier path. With two via points
    // the result has four: start, both via points, goal.
    path.SetCount(0);
    path.Append({sx, sz});
    for (const I3D::Vector2& p : via) path.Append(p);
    path.Append({gx, gz});
}

UnitWorld::UnitWorld(const std::string& tankText, const std::string& projectileText) {
    folder.Write("Tanks.ini", tankText);
    folder.Write("Projectiles.ini", projectileText);
    tanks.traceFile = "";
    tanks.constructionTraceFile = "";
    tanks.Load((folder / "Tanks.ini").c_str());
    projectiles.Load((folder / "Projectiles.ini").c_str());
    // Gives tests that call Physics with this frame directly, without Step, a usable time step.
    frame.dt = 1.0f / 30;
}

UnitWorld::~UnitWorld() {
    // Shells go before units, and both go while the grid, scene and census they were given still
    // exist.
    shells.clear();
    units.clear();
}

void UnitWorld::ISpawn(const IGAME::SpawnRequest& r) {
    // Recorded before the kind is examined, so Count also sees requests that build nothing here.
    requests.push_back(r);
    if (r.kind == IGAME::SpawnUnit) {
        IGAME::UnitCreateInfo info;
        info.renderContext = &frame;
        info.position = r.position;
        info.renderManager = &renderManager;
        info.lookupGrid = &grid;
        info.scene = &scene;
        info.spawn = this;
        info.idleCensus = &census;
        info.heading = r.heading;
        info.missionMaxSpeed = r.maxSpeed;
        info.owner = r.owner;
        info.type = r.type;
        info.tankLibrary = &tanks;
        info.projectileLibrary = &projectiles;
        info.name = r.name.view();
        info.sound = &sound;
        info.commandable = r.commandable;
        info.highlight = r.highlight;
        info.models = models;
        // The unit joins the list before Create runs; if Create throws, the entry stays in units.
        units.push_back(std::make_unique<Tank>());
        Tank* unit = units.back().get();
        unit->Create(info);
        if (r.target) unit->Attack(r.target);
        if (r.order == IGAME::SpawnOrderGoTo) {
            unit->GoTo(r.targetX, r.targetZ);
            // Set after GoTo, so that home is the ordered goal at ground height, not the spawn
            // point. FlyTo leaves home alone.
            unit->home = {r.targetX, scene.GetHeight(r.targetX, r.targetZ), r.targetZ};
        } else if (r.order == IGAME::SpawnOrderFlyTo) {
            unit->FlyTo(r.targetX, r.targetZ);
        }
    } else if (r.kind == IGAME::SpawnProjectile) {
        IGAME::ProjectileCreateInfo info;
        info.renderContext = &frame;
        info.shooter = r.shooter;
        info.position = r.position;
        info.velocity = r.direction;
        info.type = r.type;
        info.owner = r.owner;
        info.projectileLibrary = &projectiles;
        info.spawn = this;
        info.scene = &scene;
        info.renderManager = &renderManager;
        info.lookupGrid = &grid;
        info.sound = &sound;
        info.generation = r.generation;
        info.models = models;
        shells.push_back(std::make_unique<Projectile>());
        shells.back()->Create(info);
        if (r.target) shells.back()->SetTarget(r.target);
    } else if (r.kind == IGAME::SpawnParticleEffect) {
        effects.push_back(r);
    }
}

void UnitWorld::QueryRadiusOfKind(const I3D::Vector3& c, float radius, IGAME::ObjectList& list,
                                  const void* kind) {
    grid.Query(c, radius, list, kind);
}

void UnitWorld::QueryRadius(const I3D::Vector3& c, float radius, IGAME::ObjectList& list) {
    grid.Query(c, radius, list, nullptr);
}

// Goes through ISpawn like any other spawn, so these units count in requests too. The returned
// pointer holds until DeleteDead erases the unit.
Tank* UnitWorld::AddUnit(int type, int owner, float x, float z, float heading) {
    IGAME::SpawnRequest r;
    r.kind = IGAME::SpawnUnit;
    r.type = type;
    r.owner = owner;
    r.position = {x, scene.GetHeight(x, z), z};
    r.heading = heading;
    ISpawn(r);
    return units.back().get();
}

void UnitWorld::Collide() {
    for (size_t i = 0; i < units.size(); ++i) {
        Tank* u = units[i].get();
        IGAME::ObjectList near;
        // Shells are erased in DeleteDead and not here, so the pointers in this list stay valid
        // even if a hit asks for a deletion.
        grid.Query(u->GetPos(), u->Size(), near, Projectile::Kind());
        for (int32_t k = 0; k < near.Count(); ++k) {
            auto* p = static_cast<Projectile*>(near[k]);
            Tank* s = p->Shooter();
            if (s == u) continue;
            // The grid query ignored height. A shell 10 above a unit of size 5 passes the query
            // but fails here.
            if (!(I3D::Length(p->Position() - u->GetPos()) < u->Size())) continue;
            // A shell passes through units of its shooter's own side while the shooter is within
            // 32 of them. A shell without a shooter gets no such exemption.
            if (s && s->owner == u->owner && I3D::Length(s->GetPos() - u->GetPos()) <= 32.0f)
                continue;
            p->Hit(u);
        }
    }
}

void UnitWorld::DeleteDead() {
    std::vector<Tank*> done;
    for (Tank* dead : deadTanks) {
        // The same unit may have been reported twice in one step. The second entry points to freed
        // memory, so it must be skipped before ForgetUnit sees it.
        if (std::find(done.begin(), done.end(), dead) != done.end()) continue;
        done.push_back(dead);
        // All units and shells drop their pointers to the dead one before it is erased, or they
        // would be left dangling.
        for (auto& u : units) u->ForgetUnit(dead);
        for (auto& p : shells) p->ForgetUnit(dead);
        auto it = std::find_if(units.begin(), units.end(),
                               [&](const auto& u) { return u.get() == dead; });
        if (it != units.end()) {
            units.erase(it);
            ++deletedUnits;
        }
    }
    deadTanks.clear();
    std::vector<Projectile*> gone;
    for (Projectile* dead : deadProjectiles) {
        if (std::find(gone.begin(), gone.end(), dead) != gone.end()) continue;
        gone.push_back(dead);
        auto it = std::find_if(shells.begin(), shells.end(),
                               [&](const auto& p) { return p.get() == dead; });
        if (it != shells.end()) {
            shells.erase(it);
            ++deletedProjectiles;
        }
    }
    deadProjectiles.clear();
}

void UnitWorld::Step(float dt) {
    frame.dt = dt;
    // Time moves on first, so units see the time at the end of the step.
    frame.now += dt;
    // Loops by index and reads the size each time, because Physics may spawn and make the vector
    // reallocate. A shell fired here already flies in the next loop.
    for (size_t i = 0; i < units.size(); ++i) units[i]->Physics(frame);
    for (size_t i = 0; i < shells.size(); ++i) shells[i]->Physics(frame);
    Collide();
    DeleteDead();
}

void UnitWorld::Run(float seconds, float dt) {
    // Takes whole steps and may overrun: 0.05 seconds at 1/30 makes two steps. A dt of zero would
    // never end.
    for (float t = 0; t < seconds; t += dt) Step(dt);
}

int UnitWorld::Count(int kind) const {
    int n = 0;
    for (const auto& r : requests) n += r.kind == kind;
    return n;
}

std::vector<IGAME::SpawnRequest> UnitWorld::EffectsOf(int type) const {
    std::vector<IGAME::SpawnRequest> out;
    for (const auto& e : effects)
        if (e.type == type) out.push_back(e);
    return out;
}

}  // namespace korvex_test
