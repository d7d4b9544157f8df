// Numbers from the four libraries: a value that is not a finite number is
// refused at load with a text naming the file, the group and the key (the
// battles it would give never end: no unit dies, shells never land), and an
// effect's life is bounded however long the file makes it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/exceptions.h"
#include "engine/core/ini_loader.h"
#include "engine/effects/particle_effect_type.h"
#include "game/missions/decal_library.h"
#include "game/units/projectile_library.h"
#include "game/units/tank_library.h"

namespace {

void ReadTanks(const IniLoader& ini) {
    IGAME::TankLibrary lib;
    lib.traceFile.clear();
    lib.constructionTraceFile.clear();
    lib.Read(ini);
}
void ReadProjectiles(const IniLoader& ini) {
    IGAME::ProjectileLibrary().Read(ini);
}
void ReadEffects(const IniLoader& ini) {
    I3D::ParticleEffectLibrary().Read(ini);
}
void ReadDecals(const IniLoader& ini) {
    IGAME::DecalLibrary().Read(ini);
}

std::string ErrorOf(const std::function<void(const IniLoader&)>& read, const std::string& text) {
    try {
        read(IniLoader::FromText(text));
    } catch (const IEX::TextException& e) {
        return e.Text();
    }
    return "(loaded)";
}

TEST(LibraryNumbers, NonFiniteValuesAreRefusedNamingFileGroupAndKey) {
    const struct {
        std::function<void(const IniLoader&)> read;
        const char* text;
        const char* error;
    } cases[] = {
        {ReadTanks, "[Jeep]\nID=1\nMaxTurnSpeed=nan\n",
         "TankLibrary::Load: MaxTurnSpeed=nan in group Jeep of Libs\\Tanks.ini is not a finite "
         "number"},
        {ReadTanks, "[a]\nID=0\n[Tank]\nID=2\nHitPoints=100\nmaxspeed=inf\n",
         "TankLibrary::Load: maxspeed=inf in group Tank of Libs\\Tanks.ini is not a finite "
         "number"},
        // Beyond the range of a float: the same as an infinity.
        {ReadTanks, "[Gun]\nShootRange=1e39\n",
         "TankLibrary::Load: ShootRange=1e39 in group Gun of Libs\\Tanks.ini is not a finite "
         "number"},
        {ReadTanks, "[Gun]\nTurretPitchY=-INF\n",
         "TankLibrary::Load: TurretPitchY=-INF in group Gun of Libs\\Tanks.ini is not a finite "
         "number"},
        {ReadProjectiles, "[Shell]\nID=3\nHitAmount=nan\n",
         "ProjectileLibrary::Load: HitAmount=nan in group Shell of Libs\\Projectiles.ini is not "
         "a finite number"},
        {ReadEffects, "[Smoke]\nID=1\nLifeTime=nan\n",
         "ParticleEffectLibrary::Load: LifeTime=nan in group Smoke of Libs\\ParticleEffects.ini "
         "is not a finite number"},
        {ReadDecals, "[Crater]\nBounds2X=nan\n",
         "DecalLibrary::Load: Bounds2X=nan in group Crater of Libs\\Decals.ini is not a finite "
         "number"},
        // Absurd but finite numbers are the designer's: they load (the checker warns).
        {ReadTanks, "[T]\nHitPoints=-1\nMaxSpeed=1e30\nSize=-5\nShootRange=1e30\n", "(loaded)"},
        {ReadProjectiles, "[P]\nLaunchSpeed=1e30\nShotDelay=-1\n", "(loaded)"},
        // Words that are no numbers read as 0, as the reader's conversion always did.
        {ReadTanks, "[T]\nSize=big\nName=nan\nModel=inf.kxm\n", "(loaded)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.read, c.text), c.error) << c.text;
}

TEST(LibraryNumbers, AVeryLongValueIsCutInTheErrorText) {
    std::string text = "[T]\nSize=nan" + std::string(1 << 20, '7') + "\n";
    std::string error = ErrorOf(ReadTanks, text);
    EXPECT_LT(error.size(), 200u);
    EXPECT_NE(error.find("Size=nan777"), std::string::npos) << error;
    EXPECT_NE(error.find("... in group T of Libs\\Tanks.ini"), std::string::npos) << error;
}

TEST(LibraryNumbers, EffectLifeIsBounded) {
    I3D::ParticleEffectLibrary lib;
    lib.Read(
        IniLoader::FromText("[Forever]\nID=1\nLifeTime=1e30\n[Long]\nID=2\nLifeTime=59.5\n[Never]"
                            "\nID=3\nLifeTime=-1\n"));
    EXPECT_EQ(lib.Get(1).lifeTime, I3D::ParticleEffectLibrary::kMaxLifeTime);
    EXPECT_EQ(lib.Get(2).lifeTime, 59.5f);
    EXPECT_EQ(lib.Get(3).lifeTime, -1.0f);  // ends at its first update
}

}  // namespace
