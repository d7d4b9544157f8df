/*
 * Checks how ProjectileLibrary turns ini sections into ProjectileType entries: folder prefixes,
 * defaults, values carried from one section to the next, and the table indexed by ID. Each test
 * feeds ini text through Read and looks entries up with Get, which falls back to a default type
 * for IDs that are not defined.
 */
#include "game/units/projectile_library.h"

#include <gtest/gtest.h>

#include "engine/core/ini_loader.h"

namespace IGAME {
namespace {

ProjectileLibrary Read(const char* text) {
    ProjectileLibrary library;
    library.Read(IniLoader::FromText(text));
    return library;
}

TEST(ProjectileLibraryTest, DefaultsAndConversions) {
    ProjectileLibrary lib = Read(
        "[shell]\nID=1\nModel=shell.x\nLaunchSound=bang.wav\nLaunchSpeed=120\nHitFeedback=False\n"
        "ShootHigh=true\nHitPFX=4\n");
    const ProjectileType& t = lib.Get(1);
    EXPECT_STREQ(t.model.c_str(), "Models\\shell.x");
    EXPECT_STREQ(t.launchSound.c_str(), "Sounds\\bang.wav");
    EXPECT_EQ(t.launchSpeed, 120.0f);
    EXPECT_FALSE(t.hitFeedback);
    EXPECT_TRUE(t.shootHigh);
    EXPECT_EQ(t.hitPfx, 4);
    EXPECT_EQ(t.hitAmount, 10.0f);
    EXPECT_EQ(t.hitPfxNum, 1);
    EXPECT_EQ(t.splitNum, 20);
    EXPECT_EQ(t.splitSpeed, 0.0f);
}

TEST(ProjectileLibraryTest, EmptyModelStaysEmptyWhileEmptySoundKeepsItsFolder) {
    ProjectileLibrary lib = Read("[a]\nID=0\nModel=\nLaunchSound=\n");
    EXPECT_STREQ(lib.Get(0).model.c_str(), "");
    EXPECT_STREQ(lib.Get(0).launchSound.c_str(), "Sounds\\");
}

// Section b sets only its ID. The first five fields keep the values of section a, while HitAmount
// and SplitNum return to 10 and 20.
TEST(ProjectileLibraryTest, FieldsWithoutDefaultCarryOverAndOthersReset) {
    ProjectileLibrary lib = Read(
        "[a]\nID=1\nTrailPFX=3\nLaunchSpeed=80\nShotDelay=2\nSplitDist=9\nHitPFXSpread=1.5\n"
        "HitAmount=40\nSplitNum=5\n[b]\nID=2\n");
    const ProjectileType& b = lib.Get(2);
    EXPECT_EQ(b.trailPfx, 3);
    EXPECT_EQ(b.launchSpeed, 80.0f);
    EXPECT_EQ(b.shotDelay, 2.0f);
    EXPECT_EQ(b.splitDist, 9.0f);
    EXPECT_EQ(b.hitPfxSpread, 1.5f);
    EXPECT_EQ(b.hitAmount, 10.0f);
    EXPECT_EQ(b.splitNum, 20);
}

TEST(ProjectileLibraryTest, IdsFromDataNeverGrowOrMoveTheTable) {
    ProjectileLibrary lib = Read("[a]\nID=3\nHitAmount=1\n[neg]\nID=-2\nHitAmount=2\n");
    const ProjectileType& three = lib.Get(3);
    // The highest ID sets the size: ID 3 gives entries 0 to 3, of which one is defined. The
    // negative ID adds nothing.
    EXPECT_EQ(lib.Count(), 4);
    EXPECT_EQ(lib.Types().DefinedCount(), 1);
    EXPECT_EQ(&lib.Get(0), &lib.Types().Default());
    EXPECT_EQ(&lib.Get(-2), &lib.Types().Default());
    // An ID above 32 bits; cut down to 32 bits it would become 0. The lookup must not enlarge the
    // table either.
    EXPECT_EQ(&lib.Get(int64_t(1) << 33), &lib.Types().Default());
    EXPECT_EQ(lib.Count(), 4);

    lib.Read(IniLoader::FromText("[later]\nID=100\n[again]\nID=3\nHitAmount=7\n"));
    // The reference taken before the second Read must still name the entry of ID 3, although ID
    // 100 has grown the table to 101 entries.
    EXPECT_EQ(&lib.Get(3), &three);
    EXPECT_EQ(three.hitAmount, 7.0f);
    EXPECT_EQ(lib.Count(), 101);
}

}  // namespace
}  // namespace IGAME
