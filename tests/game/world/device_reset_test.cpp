// A device reset gives the world back its ground as painting the patches
// again and restamping the airfields and decals would: the same texels in
// every level, however the reset gets there.

#include <gtest/gtest.h>

#include <vector>

#include "engine/resources/texture_level.h"
#include "game/world/ground_stamps.h"
#include "game/world/support/drawn_world.h"
#include "game/world/support/world_fixture.h"

namespace korvex_test {
namespace {

std::vector<uint32_t> PatchTexels(I3D::QuadTree& tree) {
    tree.UpdatePatchMipmaps();
    std::vector<uint32_t> texels;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            IDirect3DTexture8* t = tree.PatchTextureAt(-896.0f + 256.0f * float(column), 0,
                                                       -896.0f + 256.0f * float(row));
            if (!t) continue;
            for (UINT level = 0; level < t->GetLevelCount(); ++level) {
                D3DSURFACE_DESC desc;
                t->GetLevelDesc(level, &desc);
                I3D::LockedLevel locked(t, level);
                for (uint32_t y = 0; y < desc.Height; ++y)
                    texels.insert(texels.end(), locked.Row(y), locked.Row(y) + desc.Width);
            }
        }
    return texels;
}

TEST(DeviceReset, GivesTheGroundThatRepaintingAndRestampingGive) {
    DrawnWorld w;
    ASSERT_TRUE(w.Ok());
    w.CreateMission();
    IGAME::World& world = *w.world;
    w.SpawnUnit(kTankType, 1, 250, -280, "left", IGAME::SpawnOrderGoTo, 330, -240);
    w.SpawnUnit(kTankType, 2, 320, -250, "right");
    for (int i = 0; i < 80; ++i) w.Step();
    world.Init3D(true);
    std::vector<uint32_t> reset = PatchTexels(w.scene->Tree());

    for (int i = 0; i < 40; ++i) w.Step();  // new tracks and craters
    w.scene->Tree().Root()->RegeneratePatchTextures(&w.context);
    I3D::GrowableArray<IGAME::MissionAirfield*> airfields;
    airfields.Append(&w.airfield);
    I3D::GrowableArray<IGAME::MissionDecal*> decals;
    decals.Append(&w.crater);
    IGAME::GroundStamps::Process().Restamp(*w.scene, airfields, decals);
    EXPECT_TRUE(PatchTexels(w.scene->Tree()) == reset);

    // A second reset, from ground darkened since, gives the same again.
    for (int i = 0; i < 40; ++i) w.Step();
    world.Init3D(true);
    EXPECT_TRUE(PatchTexels(w.scene->Tree()) == reset);
}

}  // namespace
}  // namespace korvex_test
