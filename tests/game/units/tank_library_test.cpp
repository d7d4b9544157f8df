/*
 * Loads short INI texts into the unit type table and checks the records, the look-ups and the
 * trace files that come out. LoadText writes the text into a scratch folder that is also the
 * working directory, so Load finds it under its usual relative path and the traces land beside it.
 * The tests cover ids and gaps, conversion of values, defaults against values carried over between
 * groups, cut-off lengths and a missing file.
 */
#include "game/units/tank_library.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/exceptions.h"
#include "game/missions/support/scratch_folder.h"

namespace IGAME {
namespace {

class TankLibraryTest : public ::testing::Test {
  protected:
    TankLibrary LoadText(const std::string& text) {
        folder_.Write("Libs/Tanks.ini", text);
        TankLibrary library;
        // Called without a path, so it reads Libs\Tanks.ini relative to the working directory set
        // by cwd_.
        library.Load();
        return library;
    }
    korvex_test::ScratchFolder folder_;
    // Must be declared after folder_: it is built from the folder's path, and it is destroyed
    // before the folder.
    korvex_test::WorkingDirectory cwd_{folder_.Path()};
};

TEST_F(TankLibraryTest, StoresByIdWithDefaultGaps) {
    TankLibrary lib = LoadText("[a]\nID=0\n[b]\nID=5\nName=five\n[c]\nID=2\n");
    // Count is the highest id plus one, 5 + 1, not the number of groups.
    EXPECT_EQ(lib.Count(), 6);
    EXPECT_STREQ(lib.Get(5).name.c_str(), "five");
    for (int id : {1, 3, 4}) {
        EXPECT_FALSE(lib.IsDefined(id));
        // Comparing addresses shows that gaps share the one default record instead of holding
        // copies.
        EXPECT_EQ(&lib.Get(id), &lib.Types().Default());
        EXPECT_EQ(lib.Get(id).shootRange, 100.0f);
    }
}

TEST_F(TankLibraryTest, LaterGroupWithSameIdReplacesTheRecordInPlace) {
    TankLibrary lib = LoadText("[a]\nID=3\nName=first\nMaxSpeed=5\n[b]\nID=3\nName=second\n");
    EXPECT_STREQ(lib.Get(3).name.c_str(), "second");
    // The second group has no MaxSpeed, so the 5 of the first group is gone and the default is
    // back.
    EXPECT_EQ(lib.Get(3).maxSpeed, 10000.0f);

    // Held across the reload: callers keep such pointers, so the record must be rewritten where it
    // stands.
    const TankType* held = &lib.Get(3);
    lib.Load();  // every world creation reads the file again
    EXPECT_EQ(&lib.Get(3), held);
    EXPECT_STREQ(held->name.c_str(), "second");
}

TEST_F(TankLibraryTest, ConvertsValuesAsTheFormatSays) {
    TankLibrary lib = LoadText(
        "[a]\nID=1\nHasTurret=TRUE\nCanMove=false\nIsShip=yes\nModel=t72.x\nTurretModel=tur.x\n"
        "ExplodeSound=boom.wav\nName=Heavy "
        "tank\nBurstNumber=3abc\nSize=7.5\nProjectileSpawnPosY=2\n"
        "BurstDisplacementX=0.25\nUnknownKey=1\n");
    // Booleans ignore case, but "yes" does not count as true. Models and sounds get their folder
    // put in front, "3abc" yields its leading number, and an unknown key is passed over.
    const TankType& t = lib.Get(1);
    EXPECT_TRUE(t.hasTurret);
    EXPECT_FALSE(t.canMove);
    EXPECT_FALSE(t.isShip);
    EXPECT_STREQ(t.model.c_str(), "Models\\t72.x");
    EXPECT_STREQ(t.turretModel.c_str(), "Models\\tur.x");
    EXPECT_STREQ(t.explodeSound.c_str(), "Sounds\\boom.wav");
    EXPECT_STREQ(t.name.c_str(), "Heavy tank");
    EXPECT_EQ(t.burstNumber, 3);
    EXPECT_EQ(t.size, 7.5f);
    EXPECT_EQ(t.projectileSpawnPos.y, 2.0f);
    EXPECT_EQ(t.burstDisplacement.x, 0.25f);
}

TEST_F(TankLibraryTest, SideWords) {
    struct Case {
        const char* value;
        int32_t side;
    } cases[] = {{"palestine", SidePalestine},
                 {"Biest", SideBiest},
                 {"ISRAEL", SideIsrael},
                 {"Neutral", SideNeutral},
                 {"Martian", SideNeutral}};
    // The words match in any case; one that is not known gives the neutral side.
    for (const Case& c : cases) {
        TankLibrary lib = LoadText(std::string("[a]\nID=1\nSide=") + c.value + "\n");
        EXPECT_EQ(lib.Get(1).side, c.side) << c.value;
    }
}

TEST_F(TankLibraryTest, MissingKeysTakeTheirDefaults) {
    TankLibrary lib = LoadText("[a]\nID=0\n");
    const TankType& t = lib.Get(0);
    EXPECT_EQ(t.shootRange, 100.0f);
    EXPECT_EQ(t.maxSpeed, 10000.0f);
    EXPECT_EQ(t.maxTurnSpeed, 10000.0f);
    EXPECT_EQ(t.burstNumber, 1);
    EXPECT_TRUE(t.canShoot);
    EXPECT_TRUE(t.canMove);
    EXPECT_TRUE(t.ai);
    EXPECT_FALSE(t.hasTurret);
    // An absent model stays empty and gets no folder prefix.
    EXPECT_STREQ(t.model.c_str(), "");
    // Fields without a default start at zero in the first group.
    EXPECT_EQ(t.size, 0.0f);
    EXPECT_EQ(t.hitPoints, 0.0f);
    EXPECT_EQ(t.burstDelay, 0.0f);
}

TEST_F(TankLibraryTest, FieldsWithoutDefaultCarryOverToTheNextGroup) {
    TankLibrary lib = LoadText(
        "[a]\nID=1\nSize=7\nHitPoints=50\nBurstDelay=0.5\nBurstDisplacementZ=3\nMaxSpeed=4\n"
        "[b]\nID=2\nName=b\n"
        "[c]\nName=no id\n");
    // The last group takes over id 2, so this record was filled by [c]. The 7 has therefore been
    // carried over twice, from [a] to [b] to [c].
    const TankType& b = lib.Get(2);
    EXPECT_EQ(b.size, 7.0f);
    EXPECT_EQ(b.hitPoints, 50.0f);
    EXPECT_EQ(b.burstDelay, 0.5f);
    EXPECT_EQ(b.burstDisplacement.z, 3.0f);
    // MaxSpeed has a default, so the 4 set in [a] does not carry over.
    EXPECT_EQ(b.maxSpeed, 10000.0f);
    // A group without ID keeps the previous ID, so it replaces that type.
    EXPECT_STREQ(lib.Get(2).name.c_str(), "no id");
}

TEST_F(TankLibraryTest, UndefinedLookupsNeitherGrowTheTableNorMoveRecords) {
    TankLibrary lib = LoadText("[a]\nID=9\nName=nine\n[b]\nID=5\nName=five\n");
    // The reference is taken before the odd look-ups; if one of them made the table grow, it could
    // be left dangling.
    const TankType& five = lib.Get(5);
    EXPECT_EQ(lib.Count(), 10);
    // One id past the end, two negative ones and one too wide for 32 bits.
    for (int64_t id : {int64_t(40), int64_t(-1), int64_t(INT32_MIN), int64_t(1) << 40})
        EXPECT_EQ(&lib.Get(id), &lib.Types().Default()) << id;
    EXPECT_EQ(lib.Count(), 10);
    EXPECT_EQ(&lib.Get(5), &five);
    EXPECT_STREQ(five.name.c_str(), "five");
}

TEST_F(TankLibraryTest, NegativeIdsAreSkippedAndHugeOnesCostNothing) {
    TankLibrary lib = LoadText("[a]\nID=-4\nName=neg\n[b]\nID=2147483647\nName=max\n");
    EXPECT_EQ(lib.Types().DefinedCount(), 1);
    // Widened before the addition, since INT32_MAX + 1 would overflow 32 bits.
    EXPECT_EQ(lib.Count(), int64_t(INT32_MAX) + 1);
    EXPECT_STREQ(lib.Get(INT32_MAX).name.c_str(), "max");
    EXPECT_STREQ(lib.Get(-4).name.c_str(), "");
    // The skipped group is still traced.
    EXPECT_EQ(folder_.Read("tlib.txt").rfind("tank\nfalse\nID false\nName false\n", 0), 0u);
}

TEST_F(TankLibraryTest, LongValuesAreCutToTheField) {
    std::string longName(1100, 'm');
    // The longest value a line can hold; the folder prefix pushes it past the field.
    TankLibrary lib = LoadText("[a]\nModel=" + longName.substr(0, 1017) +
                               "\nName=" + longName.substr(0, 1000) + "\n");
    const TankType& t = lib.Get(0);
    // The prefix is 7 long and 7 + 1017 = 1024, one more than the field holds, so the last
    // character is dropped. The name of 1000 fits whole.
    EXPECT_EQ(t.model.size(), 1023u);
    EXPECT_EQ(t.model.view().substr(0, 7), "Models\\");
    EXPECT_EQ(t.name.size(), 1000u);
}

TEST_F(TankLibraryTest, WritesBothTracesLineForLine) {
    LoadText("[A]\nID=3\nIsSpecialBuilding=true\nFoo=1\n[B]\nid=4\nSize=2\n");
    // The flag after each key turns true once IsSpecialBuilding is read as true, stays so for Foo,
    // and is false again in the next group. Keys are traced as they are spelled in the file, so
    // "id" stays small.
    EXPECT_EQ(folder_.Read("tlib.txt"),
              "tank\nfalse\nID false\nsetting true\nIsSpecialBuilding true\nFoo true\n"
              "tank\nfalse\nid false\nSize false\n");
    EXPECT_EQ(folder_.Read("tlib_constr.txt"), "\nconstr false\n");
    // The scratch record is made even when the file holds no group.
    std::remove("tlib_constr.txt");
    LoadText("; no units yet\n");
    // Empty rather than the earlier lines: each load starts this trace anew.
    EXPECT_EQ(folder_.Read("tlib.txt"), "");
    EXPECT_EQ(folder_.Read("tlib_constr.txt"), "\nconstr false\n");
}

TEST_F(TankLibraryTest, MissingFileRaisesTheReadersText) {
    TankLibrary lib;
    try {
        lib.Load();
        // Without this a Load that quietly succeeded would pass the test.
        FAIL() << "no exception";
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "IniLoader::IniLoader: couldn't open file Libs\\Tanks.ini");
    }
}

}  // namespace
}  // namespace IGAME
