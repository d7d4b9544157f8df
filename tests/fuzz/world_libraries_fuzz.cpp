// The four libraries used, not only read: an input is "Libs\Tanks.ini",
// "Libs\Projectiles.ini", "Libs\ParticleEffects.ini" and "Libs\Decals.ini".
// A world is made over them, two opposing units of each defined type are
// placed close together with orders, a projectile and an effect of each
// defined type are spawned, a mission decal of each decal type is bound, and
// the world runs a few seconds of physics. Whatever the numbers, the step
// must end, in bounded time, with finite positions or a text exception.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/exceptions.h"
#include "engine/core/ini_loader.h"
#include "game/missions/decal_library.h"
#include "game/missions/mission_lib.h"
#include "game/units/frame_context.h"
#include "game/units/spawn_interface.h"
#include "game/units/tank.h"
#include "game/world/world.h"
#include "support/fuzz_files.h"

namespace {

constexpr int kMaxTypesEach = 6;
constexpr int kSteps = 40;

void SpawnUnits(IGAME::World& world) {
    int placed = 0;
    world.Units().Types().ForEachDefined([&](int64_t id, const IGAME::TankType& type) {
        if (placed++ >= kMaxTypesEach) return;
        for (int side = 1; side <= 2; ++side) {
            IGAME::SpawnRequest r;
            r.kind = IGAME::SpawnUnit;
            r.type = int32_t(id);
            r.owner = side;
            r.order = type.isAirplane ? IGAME::SpawnOrderFlyTo : IGAME::SpawnOrderGoTo;
            r.position = {float(placed * 20), 0, side == 1 ? -15.0f : 15.0f};
            r.targetX = -r.position.x;
            r.targetZ = -r.position.z;
            world.Spawn().ISpawn(r);
        }
    });
}

void SpawnShotsAndEffects(IGAME::World& world) {
    int placed = 0;
    world.ProjectileTypes().Types().ForEachDefined([&](int64_t id, const IGAME::ProjectileType&) {
        if (placed++ >= kMaxTypesEach) return;
        IGAME::SpawnRequest r;
        r.kind = IGAME::SpawnProjectile;
        r.type = int32_t(id);
        r.owner = 1;
        r.position = {0, 30, 0};
        r.direction = {5, 20, 5};
        world.Spawn().ISpawn(r);
    });
    placed = 0;
    world.EffectLibrary().Types().ForEachDefined([&](int64_t id, const I3D::ParticleEffectType&) {
        if (placed++ >= kMaxTypesEach) return;
        IGAME::SpawnRequest r;
        r.kind = IGAME::SpawnParticleEffect;
        r.type = int32_t(id);
        r.position = {10, 5, 10};
        world.Spawn().ISpawn(r);
    });
}

// A mission text placing one decal of each type, bound as the game binds it.
std::string DecalMission(const IGAME::DecalLibrary& decals) {
    std::string text = "[MainGoal]\nGroupType=Goal\nGoalType=1\n";
    for (int64_t id = 0; id < decals.Count() && id < kMaxTypesEach; ++id)
        text += "[D" + std::to_string(id) + "]\nGroupType=Decal\nid=" + std::to_string(id) +
                "\nPosX=" + std::to_string(id * 40) + "\nPosZ=5\n";
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KorvexFuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto files = KorvexFuzz::SplitFiles(data, size, 4);
    KorvexFuzz::WriteFile("Libs/Tanks.ini", files[0]);
    KorvexFuzz::WriteFile("Libs/Projectiles.ini", files[1]);
    KorvexFuzz::WriteFile("Libs/ParticleEffects.ini", files[2]);
    KorvexFuzz::WriteFile("Libs/Decals.ini", files[3]);

    IGAME::DecalLibrary decals("Libs\\Decals.ini");
    IGAME::MissionLib missions;
    missions.SetDecalLibrary(&decals);
    IGAME::World world;
    try {
        decals.EnsureLoaded();
        missions.AddMissionText(IniLoader::FromText(DecalMission(decals)), "fuzz.ini",
                                "Missions\\fuzz.ini");
        IGAME::WorldDesc desc;
        for (IGAME::Mission* m : missions.missions)
            for (int32_t i = 0; i < m->decals.Count(); ++i) desc.decals.Append(m->decals[i]);
        world.Create(desc);
        SpawnUnits(world);
        SpawnShotsAndEffects(world);
        IGAME::FrameContext frame;
        for (int i = 0; i < kSteps; ++i) {
            frame.dt = 0.05f;
            frame.now += 0.1f;
            world.Physics(frame);
        }
    } catch (const IEX::TextException&) {
        return 0;
    } catch (const IEX::PrefixException&) {
        return 0;
    }
    for (const IGAME::Tank* t : world.Tanks()) {
        const I3D::Vector3& p = t->GetPos();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
    }
    return 0;
}
