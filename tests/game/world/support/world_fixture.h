#pragma once
// A small mission for world tests: its libraries written into a scratch
// folder that is the working directory while the world exists, and helpers
// to spawn units as the mission start does and to run fixed-step frames.

#include <memory>
#include <string>

#include "game/missions/support/scratch_folder.h"
#include "game/units/frame_context.h"
#include "game/world/world.h"

namespace korvex_test {

enum WorldTestType {
    kTankType = 1,      // turret, shell 1, range 100, 100 hit points
    kBuildingType = 2,  // cannot move or shoot
    kShipType = 3,
    kRunnerType = 5,  // drives, never shoots
    kWeakType = 6,    // like the tank with 10 hit points
    kDroppedType = 3000,
    kAirplaneType = 3500,
};

inline constexpr const char* kWorldTanksIni =
    "[tank]\nID=1\nModel=tank.x\nTurretModel=turret.x\nHasTurret=true\nSize=5\n"
    "HitPoints=100\nShootRange=100\nProjectile=1\nTurretPitchY=1\nProjectileSpawnPosZ=2\n"
    "[building]\nID=2\nModel=house.x\nSize=6\nHitPoints=50\nCanMove=false\nCanShoot=false\n"
    "[ship]\nID=3\nModel=ship.x\nSize=8\nHitPoints=100\nIsShip=true\nCanShoot=false\n"
    "[runner]\nID=5\nModel=jeep.x\nSize=4\nHitPoints=40\nCanShoot=false\n"
    "[weak]\nID=6\nModel=tank.x\nTurretModel=turret.x\nHasTurret=true\nSize=5\n"
    "HitPoints=10\nShootRange=100\nProjectile=1\nTurretPitchY=1\nProjectileSpawnPosZ=2\n"
    "[dropped]\nID=3000\nModel=jeep.x\nSize=3\nHitPoints=20\nCanShoot=false\n"
    "[plane]\nID=3500\nModel=plane.x\nSize=4\nHitPoints=50\nIsAirplane=true\n"
    "MaxTurnSpeed=1\nCanShoot=false\n";

inline constexpr const char* kWorldProjectilesIni =
    "[shell]\nID=1\nLaunchSpeed=100\nShotDelay=2\nHitAmount=30\nGroundHitPFX=11\n"
    "WaterHitPFX=12\nHitPFX=13\nHitPFXNum=2\nHitPFXSpread=1\nLaunchPFX=14\n";

inline constexpr const char* kWorldEffectsIni =
    "[ground]\nID=11\nLifeTime=0.5\n[water]\nID=12\nLifeTime=0.5\n"
    "[hit]\nID=13\nLifeTime=0.4\nMovementY=2\n[launch]\nID=14\nLifeTime=0.3\n";

class WorldFixture {
  public:
    WorldFixture() : cwd_(folder_.Path()) {
        folder_.Write("Libs/Tanks.ini", kWorldTanksIni);
        folder_.Write("Libs/Projectiles.ini", kWorldProjectilesIni);
        folder_.Write("Libs/ParticleEffects.ini", kWorldEffectsIni);
        world = std::make_unique<IGAME::World>();
    }
    ~WorldFixture() { world.reset(); }

    // A mission of land with a sea in the north-east, one way along the
    // south and one airfield.
    void CreateMission(int seed = 7) {
        IGAME::WorldDesc desc;
        IGAME::MissionTerrainDsc sea;
        sea.id = 5;
        sea.pos1X = 450, sea.pos1Z = 450, sea.pos2X = 1024, sea.pos2Z = 450;
        sea.pos3X = 1024, sea.pos3Z = 1024;
        desc.terrainDescs.Append(sea);
        sea.pos2X = 1024, sea.pos2Z = 1024, sea.pos3X = 450, sea.pos3Z = 1024;
        desc.terrainDescs.Append(sea);
        IGAME::MissionWay way;
        way.id = 1;
        way.pos1X = -700, way.pos1Z = -650, way.pos2X = 700, way.pos2Z = -650;
        desc.ways.Append(way);
        airfield.posX = 300;
        airfield.posZ = -300;
        desc.airfields.Append(&airfield);
        desc.seed = seed;
        world->Create(desc);
    }

    IGAME::Tank* SpawnUnit(int type, int owner, float x, float z, const char* name,
                           int order = IGAME::SpawnOrderNone, float tx = 0, float tz = 0,
                           float heading = 0) {
        IGAME::SpawnRequest r;
        r.kind = IGAME::SpawnUnit;
        r.type = type;
        r.owner = owner;
        r.order = order;
        r.position = {x, world->Terrain().GetHeight(x, z), z};
        r.heading = heading;
        r.targetX = tx;
        r.targetZ = tz;
        r.name = name;
        int before = world->Tanks().Count();
        world->Spawn().ISpawn(r);
        return world->Tanks().Count() > before ? world->Tanks().Data()[before] : nullptr;
    }

    void Step(float dt = 0.05f) {
        frame.dt = dt;
        frame.now += dt;
        world->Physics(frame);
    }

    ScratchFolder folder_;
    WorkingDirectory cwd_;
    IGAME::MissionAirfield airfield;
    IGAME::FrameContext frame;
    std::unique_ptr<IGAME::World> world;
};

}  // namespace korvex_test
