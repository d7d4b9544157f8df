/*
 * Builds and clears a mission's world, restores its device resources, moves its camera and answers
 * questions about its units. Create runs CreateSteps, whose order matters: the old mission is
 * cleared first, then come terrain, libraries, smoothing, scene, lookup grid, trees and minimap,
 * each resting on what was made before. It ends in Init3D, which can also run alone after a device
 * reset. Camera moves all finish in ConstrainCamera, which raises the flag that TakeCameraMoved
 * reads.
 */
#include "game/world/world.h"

#include "engine/core/step_guard.h"
#include "engine/core/text_format.h"
#include "engine/resources/render_context.h"
#include "engine/scene/terrain_records.h"
#include "game/world/ground_stamps.h"

namespace IGAME {

using I3D::Vector3;

// scene_ is never null after this, so the other methods use it unchecked. A scene passed in is not
// owned and must outlive the world, whose destructor still needs it.
World::World(WorldScene* scene) {
    if (!scene) {
        ownScene_ = std::make_unique<EmptyWorldScene>();
        scene = ownScene_.get();
    }
    scene_ = scene;
}

// Everything that refers to units, projectiles and effects goes before the
// members that those objects use on their way out.
World::~World() {
    Clear();
}

// The lists hold raw pointers, so each is emptied right after its objects are deleted, and the
// lists of pending deletions are emptied with them.
void World::Clear() {
    // Effects first: their destruction leaves the renderer's list and the
    // scene, both of which must still exist.
    for (I3D::ParticleEffect* effect : particleEffects_) delete effect;
    particleEffects_.SetCount(0);
    finishedEffects_.Clear();
    effectRenderer_.Clear();

    // A registered tree unlinks itself in its destructor, so the managers it was entered in must
    // still exist here.
    for (Tree* tree : trees_) delete tree;
    trees_.SetCount(0);
    for (Projectile* projectile : projectiles_) delete projectile;
    projectiles_.SetCount(0);
    deadProjectiles_.Clear();

    // The selection and the minimap point at units without owning them, so they let go before the
    // units are deleted.
    selection_.SetCount(0);
    minimap_.ClearObjects();
    deadTanks_.Clear();
    for (Tank* tank : tanks_) delete tank;
    tanks_.SetCount(0);
    created_ = false;
}

void World::Create(const WorldDesc& desc) {
    IEX::Stepped("World::Create#%d", [&](int& step) { CreateSteps(desc, step); });
}

// Step numbers are labels for the failure text, not a running count: some are skipped, and a
// failure while the unit library loads is reported as "World::Create#5". Keep step current when
// adding work, or a failure is blamed on the step before.
void World::CreateSteps(const WorldDesc& desc, int& step) {
    Send("World: initializing");
    step = 1;
    created_ = true;
    // Init3D reads this copy again later. The airfields and the render context are held in it by
    // pointer, so they must stay alive as long as the world may use them.
    desc_ = desc;
    camera_.Reset();
    dragMode_ = DragNone;
    SetupLights(desc_.renderContext ? desc_.renderContext->device : nullptr);

    Send("World: collecting garbage");
    step = 2;
    Clear();
    // Clear has just reset the flag, and Init3D at the end of this function would return at once
    // without it.
    created_ = true;
    worldSize_ = kWorldSize;
    step = 21;
    renderProfile_ = I3D::SectionProfile();
    step = 22;
    renderProfile_.Name(0, "quadtree");
    renderProfile_.Name(1, "terrainlines");
    renderProfile_.Name(2, "particle effects");
    renderProfile_.Name(3, "minimap");

    Send("World: creating surface");
    step = 3;
    BuildTerrain();

    Send("World: loading libraries");
    step = 4;
    effectLibrary_ = I3D::ParticleEffectLibrary();
    effectLibrary_.Load();
    step = 5;
    tankLibrary_.Load();
    step = 7;
    projectileLibrary_.Load();
    step = 8;
    effectRenderer_.Create(desc_.renderContext, &effectLibrary_, this);

    Send("World: creating airfields and plains");
    step = 9;
    // Comes before the scene is built and the trees are created, so that both get the terrain with
    // its final heights.
    SmoothAirfieldsAndPlains();

    Send("World: creating quadtree");
    step = 11;
    scene_->Build(terrain_);
    Send("World: adding tanks to quadtree");
    for (Tank* tank : tanks_) tank->AddToScene();
    Send("World: adding decals to quadtree");
    GroundStamps::Process().Stamp(*scene_, desc_.airfields, desc_.decals);

    Send("World: creating lookup table");
    step = 12;
    lookupGrid_.Init(256, 256, worldSize_, worldSize_);

    Send("World: tool renderers");
    step = 13;
    step = 14;

    Send("World: creating trees");
    step = 16;
    CreateTrees(desc_);

    Send("World: creating minimap");
    step = 17;
    minimap_.Create(&terrain_, desc_.renderContext);
    for (Tank* tank : tanks_) minimap_.AddObject(tank);

    step = 19;
    Send("World: initializing 3d stuff");
    // Not full, because the resources were only just created; this leaves just the drag resources
    // to make.
    Init3D(false);
    Send("World: done");
    dragging_ = false;
}

// Copies the mission's ways and regions into the terrain's own record types. Both arrays are local
// and end with this call.
void World::BuildTerrain() {
    I3D::GrowableArray<I3D::TerrainWay> ways;
    for (const MissionWay& w : desc_.ways) {
        I3D::TerrainWay way;
        way.type = w.id;
        way.x1 = w.pos1X;
        way.z1 = w.pos1Z;
        way.x2 = w.pos2X;
        way.z2 = w.pos2Z;
        ways.Append(way);
    }
    I3D::GrowableArray<I3D::TerrainRegion> regions;
    for (const MissionTerrainDsc& d : desc_.terrainDescs) {
        I3D::TerrainRegion region;
        region.type = d.id;
        region.x1 = d.pos1X;
        region.z1 = d.pos1Z;
        region.x2 = d.pos2X;
        region.z2 = d.pos2Z;
        region.x3 = d.pos3X;
        region.z3 = d.pos3Z;
        regions.Append(region);
    }
    terrain_.Create(256, 256, 64, 64, worldSize_, ways.Data(), ways.Count(), regions.Data(),
                    regions.Count(), desc_.seed);
}

void World::SmoothAirfieldsAndPlains() {
    for (const MissionAirfield* airfield : desc_.airfields) {
        if (!airfield) continue;
        // Three strokes in a row along x flatten a strip: an airfield at x = 500 is smoothed at
        // 436, 500 and 564, with 10 passed where plains pass their radius.
        for (float dx : {-64.0f, 0.0f, 64.0f})
            terrain_.Smooth(airfield->posX + dx, airfield->posZ, 10);
    }
    for (const WorldPlain& plain : desc_.plains) terrain_.Smooth(plain.x, plain.z, plain.radius);
}

// Does nothing before Create or after Clear. Without full, only the drag resources are made.
void World::Init3D(bool full) {
    if (!created_) return;
    IEX::Stepped("World::Init3D#%d", [&](int& step) {
        step = 1;
        if (full) {
            Send("World: init 3d: tanks");
            for (int32_t i = 0; i < tanks_.Count(); ++i) tanks_.Data()[i]->Init3D();
            Send("World: init 3d: projectiles");
            for (int32_t i = 0; i < projectiles_.Count(); ++i) projectiles_.Data()[i]->Init3D();
            Send("World: init 3d: particle effects");
            Send("World: init 3d: trees");
            step = 2;
            for (Tree* tree : trees_) tree->Init3D();
            Send("World: init 3d: quadtree");
            step = 3;
            scene_->Init3D(true);
            Send("World: init 3d: airfields");
            Send("World: init 3d: decals");
            step = 4;
            // The decals are stamped into the scene, so the scene has to have its device resources
            // back first.
            GroundStamps::Process().Restamp(*scene_, desc_.airfields, desc_.decals);
            Send("World: init 3d: pfx renderer");
            step = 7;
            effectRenderer_.ReloadTextures(desc_.renderContext);
            Send("World: init 3d: minimap");
            step = 6;
            if (desc_.renderContext) minimap_.Init3D(*desc_.renderContext);
            Send("World: init 3d: terrain line renderer");
            terrainLineRenderer_.Init3D(desc_.renderContext, true);
        }
        step = 5;
        Send("World: init 3d: mouse");
        InitDragResources();
    });
}

// ------------------------------------------------------------ camera

void World::SetForce(const Vector3& force) {
    camera_.SetShake(force);
}

void World::AddForce(const Vector3& position, const Vector3& force) {
    camera_.AddShake(position, force);
}

// A terrain of size 0 has not been built, so null is passed and only the world size is left to
// limit the camera. The moved flag is set even if the limits put the camera back where it was.
void World::ConstrainCamera() {
    camera_.Constrain(terrain_.GetSize() > 0 ? &terrain_ : nullptr, worldSize_);
    viewFlags_ |= ViewCameraMoved;
}

void World::MoveCamera(const Vector3& delta) {
    camera_.Move(delta);
    ConstrainCamera();
}

void World::MoveCameraLocal(const Vector3& delta) {
    camera_.MoveLocal(delta);
    ConstrainCamera();
}

void World::TurnCamera(const Vector3& deltaAngles) {
    camera_.Turn(deltaAngles);
    ConstrainCamera();
}

void World::PlaceCamera(const Vector3& position, const Vector3& angles) {
    camera_.Place(position, angles);
    ConstrainCamera();
}

I3D::Matrix4 World::TakeViewMatrix() {
    return camera_.ConsumeViewMatrix();
}

// Reading clears the flag, so several moves between two calls are reported once. The mask leaves
// other view flags alone.
bool World::TakeCameraMoved() {
    bool moved = viewFlags_ & ViewCameraMoved;
    viewFlags_ &= ~uint32_t(ViewCameraMoved);
    return moved;
}

// ------------------------------------------------------------ queries

Tank* World::FindUnitByName(const char* name) const {
    // The first match in list order wins when names repeat. A null name is compared as empty text,
    // so it is never dereferenced.
    for (Tank* tank : tanks_)
        if (I3D::EqualsNoCase(tank->create.name.c_str(), name ? name : "")) return tank;
    return nullptr;
}

int32_t World::CountUnitsOfSide(int32_t side) const {
    int32_t n = 0;
    for (const Tank* tank : tanks_)
        if (tank->owner == side) ++n;
    return n;
}

int32_t World::CountUnitsInRect(int32_t side, float x1, float z1, float x2, float z2) const {
    int32_t n = 0;
    for (const Tank* tank : tanks_) {
        if (tank->owner != side) continue;
        const Vector3& p = tank->GetPos();
        // The corners are not sorted: with x1 = 100 and x2 = 50 no unit can match. A unit exactly
        // on an edge is not counted.
        if (x1 < p.x && p.x < x2 && z1 < p.z && p.z < z2) ++n;
    }
    return n;
}

// Null and units already selected are ignored, so a unit is never listed twice through here.
void World::Select(Tank* unit) {
    if (unit && selection_.Find(unit) < 0) selection_.Append(unit);
}

void World::Deselect(Tank* unit) {
    selection_.Remove(unit);
}

}  // namespace IGAME
