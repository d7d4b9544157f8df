/*
 * Checks how DecalLibrary fills its entries from INI text and hands them out by index. Two tests
 * pass text straight to Read; the last gives a file path and lets Bind load it. The index is the
 * position in the file, not the ID key: the entry at 0 has id 7.
 */
#include "game/missions/decal_library.h"

#include <gtest/gtest.h>

#include "engine/core/exceptions.h"
#include "game/missions/support/scratch_folder.h"

namespace IGAME {
namespace {

TEST(DecalLibraryTest, EntriesAreNumberedByFileOrderAndCarryTheCentre) {
    DecalLibrary lib;
    lib.Read(IniLoader::FromText(
        "[first]\nID=7\nTexture=crater.bmp\nBounds4X=5\n[second]\nID=3\nCenterX=64\nCenterZ=32\n"
        "Name=Ruin\n[third]\nTexture=x.bmp\n"));
    ASSERT_EQ(lib.Count(), 3);
    const DecalType& first = lib.Get(0);
    EXPECT_EQ(first.id, 7);
    EXPECT_STREQ(first.texture.c_str(), "crater.bmp");
    EXPECT_EQ(first.centerX, 0.0f);  // nothing to carry over in the first group
    EXPECT_EQ(first.bounds1X, -128.0f);
    EXPECT_EQ(first.bounds2Z, -128.0f);
    EXPECT_EQ(first.bounds3Z, 128.0f);
    EXPECT_EQ(first.bounds4X, 5.0f);
    EXPECT_EQ(lib.Bind(1).id, 3);
    EXPECT_STREQ(lib.Get(1).name.c_str(), "Ruin");
    // No CenterX, CenterZ or ID: the previous group's values; other fields reset.
    const DecalType& third = lib.Get(2);
    EXPECT_EQ(third.centerX, 64.0f);
    EXPECT_EQ(third.centerZ, 32.0f);
    EXPECT_EQ(third.id, 3);
    EXPECT_STREQ(third.name.c_str(), "");
}

TEST(DecalLibraryTest, IndexesWithoutAnEntryBindTheDefaultWithoutGrowing) {
    DecalLibrary lib;
    lib.Read(IniLoader::FromText("[a]\nTexture=a.bmp\n[b]\nTexture=b.bmp\n"));
    const DecalType& held = lib.Bind(1);
    // The cases are a negative index, the first one past the end, and both ends of the 32-bit
    // problem: 2^31 no longer fits an int32_t and would turn negative if narrowed.
    for (int64_t index : {int64_t(-1), int64_t(2), int64_t(1) << 31, int64_t(INT32_MIN)}) {
        const DecalType& bound = lib.Bind(index);
        EXPECT_STREQ(bound.texture.c_str(), "") << index;
        EXPECT_EQ(bound.bounds1X, -128.0f);
    }
    EXPECT_EQ(lib.Count(), 2);
    // The same address as before shows that the failed lookups did not move the stored entries, so
    // references held by callers stay good.
    EXPECT_EQ(&lib.Bind(1), &held);
    EXPECT_STREQ(held.texture.c_str(), "b.bmp");
}

TEST(DecalLibraryTest, ReadsItsFileOnceOnFirstBinding) {
    korvex_test::ScratchFolder folder;
    DecalLibrary lib(folder / "Decals.ini");
    // A failed read must leave the library unloaded, so that the next Bind tries the file again.
    EXPECT_THROW(lib.Bind(0), IEX::TextException);
    EXPECT_FALSE(lib.IsLoaded());

    folder.Write("Decals.ini", "[a]\nTexture=a.bmp\n");
    EXPECT_STREQ(lib.Bind(0).texture.c_str(), "a.bmp");
    folder.Write("Decals.ini", "[a]\nTexture=changed.bmp\n[b]\n");
    EXPECT_STREQ(lib.Bind(0).texture.c_str(), "a.bmp");
    EXPECT_EQ(lib.Count(), 1);
}

}  // namespace
}  // namespace IGAME
