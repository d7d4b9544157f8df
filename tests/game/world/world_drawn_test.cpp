// The world with its real scene on the headless device: units, trees, shells
// and effects are filed in the quad tree, the ground carries the airfield
// and the decal, a device reset stamps them again, and a second mission
// rebuilds the scene without a trace of the first.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/exceptions.h"
#include "engine/resources/texture_manager.h"
#include "game/world/support/drawn_world.h"
#include "game/world/support/world_fixture.h"

namespace {

// The mission camera over the fight: the quad tree draws what it sees.
void AimCameraAtTheFight(I3D::RenderContext& context) {
    using I3D::Matrix4;
    IGAME::WorldCamera camera;
    camera.Place({-200, 120, 60}, {0.9f, 0, 0});
    context.view = camera.ViewMatrix();
    float h = 1.0f / std::tan(0.45f), zn = 1, zf = 3000;
    Matrix4 p;
    p.m[0][0] = h / (4.0f / 3.0f);
    p.m[1][1] = h;
    p.m[2][2] = zf / (zf - zn);
    p.m[2][3] = 1;
    p.m[3][2] = -zn * zf / (zf - zn);
    context.projection = p;
    context.viewProjection = context.view * p;
}

using korvex_test::DrawnWorld;

uint32_t GroundTexel(IGAME::QuadTreeScene& scene, float x, float z) {
    I3D::QuadTree& tree = scene.Tree();
    IDirect3DTexture8* patch = tree.PatchTextureAt(x, 0, z);
    if (!patch) return 0;
    D3DLOCKED_RECT locked;
    if (FAILED(patch->LockRect(0, &locked, nullptr, 0))) return 0;
    uint32_t texel = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                 tree.TexelZ(z) * locked.Pitch)[tree.TexelX(x)];
    patch->UnlockRect(0);
    return texel & 0xFFFFFF;
}

TEST(WorldDrawn, BattleInTheRealSceneAndASecondMission) {
    DrawnWorld w;
    ASSERT_TRUE(w.Ok());
    uint32_t before = 0;
    w.CreateMission();
    IGAME::World& world = *w.world;

    // The airfield was stamped over the decal where both lie.
    EXPECT_EQ(GroundTexel(*w.scene, 300, -275), 0x707070u);
    EXPECT_EQ(GroundTexel(*w.scene, 300, -240), 0x302010u) << "north of the airfield";
    EXPECT_EQ(GroundTexel(*w.scene, 200, -300), 0x707070u);
    before = GroundTexel(*w.scene, -500, 500);
    EXPECT_NE(before, 0u);

    ASSERT_GT(world.Trees().Count(), 0);
    EXPECT_NE(world.Trees().Data()[0]->Model().model, nullptr);
    EXPECT_NE(world.Trees().Data()[0]->Model().handle, nullptr) << "filed in the quad tree";

    IGAME::Tank* alpha = w.SpawnUnit(korvex_test::kTankType, 2, -200, 200, "alpha");
    IGAME::Tank* bravo = w.SpawnUnit(korvex_test::kTankType, 1, -200, 270, "bravo");
    ASSERT_TRUE(alpha && bravo);
    EXPECT_NE(alpha->hull.handle, nullptr);
    EXPECT_NE(alpha->hull.model, nullptr);

    // The minimap shows the unit as a blue square over the terrain's map.
    IGAME::Minimap& map = world.GetMinimap();
    ASSERT_NE(map.Display(), nullptr);
    map.Update(w.frame.now);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(map.Display()->LockRect(0, &locked, nullptr, 0), D3D_OK);
    I3D::Vector2 at = map.TexelOf(-200, 200, 256, 256);
    uint32_t texel = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                 int(at.y) * locked.Pitch)[int(at.x)];
    uint32_t corner = *static_cast<uint32_t*>(locked.pBits);
    map.Display()->UnlockRect(0);
    EXPECT_EQ(texel, 0xFF0000FFu);
    EXPECT_EQ(corner >> 24, 0xE0u) << "the base picture's alpha";
    bool sawShellInScene = false;
    int mostVisibleEffects = 0;
    AimCameraAtTheFight(w.context);
    for (int i = 0; i < 600; ++i) {
        w.Step();
        for (IGAME::Projectile* p : world.Projectiles()) sawShellInScene |= p->handle != nullptr;
        if (i % 5 == 0) w.scene->Tree().Render(&w.context);
        mostVisibleEffects = std::max(mostVisibleEffects, world.EffectRenderer().Count());
    }
    EXPECT_TRUE(sawShellInScene);
    EXPECT_GT(mostVisibleEffects, 0) << "effects in view join the draw list";
    EXPECT_LT(world.Tanks().Count(), 2) << "one of the two has been destroyed";

    // After a device reset the rebuilt patches get their pictures again,
    // the decal now over the airfield.
    I3D::TextureManager::ReleaseAll();
    world.Init3D(true);
    EXPECT_EQ(GroundTexel(*w.scene, 300, -275), 0x302010u);
    EXPECT_EQ(GroundTexel(*w.scene, 200, -300), 0x707070u);
    EXPECT_EQ(GroundTexel(*w.scene, -500, 500), before);

    for (int i = 0; i < 600 && world.EffectRenderer().Count() == 0; ++i) {
        w.Step();
        w.scene->Tree().Render(&w.context);
    }
    w.CreateMission(9);
    EXPECT_EQ(world.EffectRenderer().Count(), 0);
    EXPECT_EQ(world.Tanks().Count(), 0);
    EXPECT_EQ(world.Projectiles().Count(), 0);
    EXPECT_EQ(world.ParticleEffects().Count(), 0);
    w.SpawnUnit(korvex_test::kTankType, 2, 0, 0, "again");
    for (int i = 0; i < 40; ++i) w.Step();
    w.scene->Tree().Render(&w.context);
}

}  // namespace

namespace {

TEST(WorldDrawn, LightsAndSharedModels) {
    DrawnWorld w;
    ASSERT_TRUE(w.Ok());
    w.CreateMission();
    IDirect3DDevice8* device = w.device;
    DWORD ambient = 0;
    device->GetRenderState(D3DRS_AMBIENT, &ambient);
    EXPECT_EQ(ambient, 0x50505050u);
    D3DLIGHT8 warm, cool;
    device->GetLight(1, &warm);
    device->GetLight(2, &cool);
    EXPECT_FLOAT_EQ(warm.Diffuse.g, 0.6f);
    EXPECT_FLOAT_EQ(cool.Direction.y, -5.5f);
    BOOL on = FALSE;
    device->GetLightEnable(2, &on);
    EXPECT_TRUE(on);
    w.world->LightsOff(device);
    device->GetRenderState(D3DRS_AMBIENT, &ambient);
    device->GetLightEnable(2, &on);
    EXPECT_EQ(ambient, 0u);
    EXPECT_FALSE(on);

    // One model per path whatever its letter case, trees apart from units.
    void* tree = w.scene->GetTreeModel("Models\\tree1.x");
    EXPECT_EQ(w.scene->GetTreeModel("MODELS\\Tree1.X"), tree);
    EXPECT_NE(w.scene->GetModel("Models\\tree1.x"), tree);
    EXPECT_NE(dynamic_cast<IGAME::TreeModel*>(static_cast<I3D::Model*>(tree)), nullptr);
    EXPECT_THROW(w.scene->GetTreeModel("Models\\none.x"), IEX::TextException);
}

}  // namespace
