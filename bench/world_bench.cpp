// One physics step of a world in which every unit is fighting: two sides in
// alternating rows 20 units apart, each unit with enemies in range, hit
// points high enough that nobody dies, so units, shells and effects stay at
// their steady numbers while the step is timed. The world runs without a
// display (its empty scene); the figures are the simulation's own.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/units/frame_context.h"
#include "game/world/world.h"

namespace {

constexpr const char* kTanks =
    "[tank]\nID=1\nModel=tank.x\nTurretModel=turret.x\nHasTurret=true\nSize=5\n"
    "HitPoints=1000000000\nShootRange=100\nProjectile=1\nTurretPitchY=1\n"
    "ProjectileSpawnPosZ=2\n";
constexpr const char* kProjectiles =
    "[shell]\nID=1\nLaunchSpeed=100\nShotDelay=2\nHitAmount=30\nGroundHitPFX=11\nHitPFX=13\n"
    "HitPFXNum=2\nHitPFXSpread=1\nLaunchPFX=14\n";
constexpr const char* kEffects =
    "[a]\nID=11\nLifeTime=0.5\n[b]\nID=13\nLifeTime=0.4\n"
    "[c]\nID=14\nLifeTime=0.3\n";

// A scratch folder with the three libraries, the working directory while
// the world is built (the libraries are read from "Libs").
class Battlefield {
  public:
    explicit Battlefield(int units) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("korvex_world_bench_" + std::to_string(units));
        std::filesystem::create_directories(folder_ / "Libs");
        std::ofstream(folder_ / "Libs/Tanks.ini") << kTanks;
        std::ofstream(folder_ / "Libs/Projectiles.ini") << kProjectiles;
        std::ofstream(folder_ / "Libs/ParticleEffects.ini") << kEffects;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);

        world = std::make_unique<IGAME::World>();
        IGAME::WorldDesc desc;
        IGAME::MissionTerrainDsc land;
        land.id = 0;
        land.pos1X = -1100, land.pos1Z = -1100, land.pos2X = 1100, land.pos2Z = -1100;
        land.pos3X = 1100, land.pos3Z = 1100;
        desc.terrainDescs.Append(land);
        land.pos2X = 1100, land.pos2Z = 1100, land.pos3X = -1100, land.pos3Z = 1100;
        desc.terrainDescs.Append(land);
        desc.seed = 1;
        world->Create(desc);

        int side = int(std::ceil(std::sqrt(double(units))));
        for (int i = 0; i < units; ++i) {
            int row = i / side, column = i % side;
            float x = (float(column) - side * 0.5f) * 20, z = (float(row) - side * 0.5f) * 20;
            IGAME::SpawnRequest r;
            r.kind = IGAME::SpawnUnit;
            r.type = 1;
            r.owner = row % 2 ? 1 : 2;
            r.position = {x, world->Terrain().GetHeight(x, z), z};
            r.heading = row % 2 ? 3.1415927f : 0.0f;
            world->Spawn().ISpawn(r);
        }
        // Into the thick of it: shells in the air, effects running.
        for (int i = 0; i < 100; ++i) Step();
    }
    ~Battlefield() {
        world.reset();
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::remove_all(folder_, ec);
    }

    void Step() {
        frame.dt = 0.05f;
        frame.now += 0.05f;
        world->Physics(frame);
    }

    std::unique_ptr<IGAME::World> world;
    IGAME::FrameContext frame;

  private:
    std::filesystem::path folder_, previous_;
};

void BM_WorldPhysicsStep(benchmark::State& state) {
    const int units = int(state.range(0));
    Battlefield field(units);
    I3D::SectionProfile& profile = field.world->PhysicsProfile();
    for (int i = 0; i < profile.Count(); ++i) profile.Reset(i);
    for (auto _ : state) field.Step();
    // Microseconds per step of the sections that carry the work.
    for (int i : {0, 2, 3, 5, 6})
        state.counters[profile.Get(i).name + "_us"] =
            double(profile.Get(i).accumulator) * 1e6 / double(state.iterations());
    state.counters["units"] = double(field.world->Tanks().Count());
    state.counters["shells"] = double(field.world->Projectiles().Count());
    state.counters["effects"] = double(field.world->ParticleEffects().Count());
    // Time of one step divided by the units in it.
    state.counters["per_unit"] = benchmark::Counter(
        double(units), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorldPhysicsStep)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
