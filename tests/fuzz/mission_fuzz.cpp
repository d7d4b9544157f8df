// Feeds one INI text to the mission reader and to every library reader.
// Any text must end in a clean result or a text exception.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/exceptions.h"
#include "engine/core/ini_loader.h"
#include "engine/effects/particle_effect_type.h"
#include "game/missions/decal_library.h"
#include "game/missions/mission_lib.h"
#include "game/units/projectile_library.h"
#include "game/units/tank_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniLoader ini =
        IniLoader::FromText(std::string_view(reinterpret_cast<const char*>(data), size));

    // Each reader on its own: a text one refuses leaves the others to run,
    // and the lookups below then work on what was read before the refusal.
    auto refusedOrRead = [](auto&& read) {
        try {
            read();
        } catch (const IEX::TextException&) {
        }
    };
    IGAME::DecalLibrary decals("");
    refusedOrRead([&] { decals.Read(ini); });
    IGAME::MissionLib missions;
    missions.SetDecalLibrary(&decals);
    refusedOrRead([&] { missions.AddMissionText(ini, "fuzz.ini", "Missions\\fuzz.ini"); });

    IGAME::TankLibrary tanks;
    tanks.traceFile.clear();
    tanks.constructionTraceFile.clear();
    refusedOrRead([&] { tanks.Read(ini); });
    IGAME::ProjectileLibrary projectiles;
    refusedOrRead([&] { projectiles.Read(ini); });
    I3D::ParticleEffectLibrary effects;
    refusedOrRead([&] { effects.Read(ini); });

    // Every lookup a running world makes with numbers from these files.
    for (int64_t id : {int64_t(-1), int64_t(0), int64_t(1), tanks.Count(), int64_t(1) << 40}) {
        (void)tanks.Get(id).size;
        (void)projectiles.Get(tanks.Get(id).projectile).hitAmount;
        (void)effects.Get(projectiles.Get(id).hitPfx).FrameCount();
        (void)decals.Get(id).texture.size();
    }
    return 0;
}
