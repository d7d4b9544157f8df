// A battle of the shipped units on a shipped mission's ground, drawn by the
// OpenGL device through the world's own render: muzzle flashes, trails,
// blasts, smoke and the dust of moving units must be drawn, blended onto
// the picture, and two frames in a row must keep the effects' order apart
// from the few that changed depth.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/support/pack_files.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/frame_capture.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"
#include "game/missions/mission_lib.h"
#include "game/units/spawn_interface.h"
#include "game/world/ground_stamps.h"
#include "game/world/quad_tree_scene.h"
#include "game/world/world.h"
#include "support/shown_device.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

I3D::Matrix4 GameProjection() {
    const float h = 1.0f / std::tan(0.45f), w = h * kHeight / kWidth;
    I3D::Matrix4 m;
    m.m[0][0] = w;
    m.m[1][1] = h;
    m.m[2][2] = 3000.0f / 2999.0f;
    m.m[2][3] = 1;
    m.m[3][2] = -3000.0f / 2999.0f;
    return m;
}

class BattleEffects : public ::testing::Test {
  protected:
    void SetUp() override {
        I3D::TextureOptions::Forget();
        I3D::TextureManager::ReleaseAll();
        I3D::SelectPlatformBackend(I3D::PlatformBackend::Gl);
        if (!I3D::StartPlatformVideo()) GTEST_SKIP() << "no display";
        ASSERT_TRUE(KorvexTest::OpenShownDevice("BattleEffects", kWidth, kHeight, gpu));
        context.device = gpu.device;
        context.projection = GameProjection();
        scene = std::make_unique<IGAME::QuadTreeScene>(context);
        world = std::make_unique<IGAME::World>(scene.get());
    }
    void TearDown() override {
        world.reset();
        if (scene) IGAME::GroundStamps::Process().Release(*scene);
        scene.reset();
        I3D::TextureManager::ReleaseAll();
        I3D::TextureOptions::Forget();
        KorvexTest::CloseShownDevice("BattleEffects", gpu);
    }

    // The ground of the first mission, with two lines facing each other:
    // light tanks in the north, rocket trucks and tanks in the south, which
    // drive north into the fight.
    void StartBattle() {
        IGAME::DecalLibrary decals;
        IGAME::MissionLib lib;
        lib.SetDecalLibrary(&decals);
        lib.Create("Missions");
        const IGAME::Mission& m = *lib.missions[lib.GetMissionNum("pa01.ini")];
        IGAME::WorldDesc desc;
        desc.renderContext = &context;
        for (int32_t i = 0; i < m.terrainDscs.Count(); ++i)
            desc.terrainDescs.Append(m.terrainDscs[i]);
        for (int32_t i = 0; i < m.ways.Count(); ++i) desc.ways.Append(m.ways[i]);
        desc.seed = m.seed;
        world->Create(desc);
        for (int i = 0; i < 5; ++i) {
            Unit(1, 1, -420.0f + 25.0f * float(i), -300, 3.14159f, false);
            Unit(i % 2 ? 1 : 2, 2, -420.0f + 25.0f * float(i), -460, 0, true);
        }
        world->PlaceCamera({-370, world->Terrain().GetHeight(-370, -530) + 45, -530}, {0.3f, 0, 0});
    }
    void Unit(int type, int owner, float x, float z, float heading, bool advance) {
        IGAME::SpawnRequest r;
        r.kind = IGAME::SpawnUnit;
        r.type = type;
        r.owner = owner;
        r.position = {x, world->Terrain().GetHeight(x, z), z};
        r.heading = heading;
        if (advance) {
            r.order = IGAME::SpawnOrderGoTo;
            r.targetX = x;
            r.targetZ = z + 120;
        }
        world->Spawn().ISpawn(r);
    }
    // A wreck burning between the lines.
    void Smoke() {
        IGAME::SpawnRequest r;
        r.kind = IGAME::SpawnParticleEffect;
        r.type = 2;
        r.position = {-380, world->Terrain().GetHeight(-380, -390) + 2, -390};
        world->Spawn().ISpawn(r);
    }
    void Step() {
        frame.dt = 0.05f;
        frame.now += 0.1f;  // game time runs about twice as fast as the frames
        frame.viewProjection = context.viewProjection;
        world->Physics(frame);
    }
    // One frame as the game draws it; the picture is read before presenting.
    void Draw(const char* png) {
        IDirect3DDevice8* d = gpu.device;
        d->SetRenderState(D3DRS_LIGHTING, TRUE);
        d->SetRenderState(D3DRS_ZENABLE, TRUE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        for (DWORD stage : {0u, 1u}) {
            d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
            d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            d->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
        }
        D3DMATERIAL8 material;
        material.Diffuse = material.Ambient = material.Specular = {1, 1, 1, 1};
        d->SetMaterial(&material);
        d->SetTransform(D3DTS_PROJECTION, &context.projection);
        world->SetupLights(d);
        d->BeginScene();
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF6090C0u, 1, 0);
        world->Render(context);
        d->EndScene();
        I3D::ReadBackBuffer(d, &pixels, &width, &height);
        I3D::SaveBackBufferPng(d, (ContentTest::RunDir() / png).string());
        d->Present(nullptr, nullptr, nullptr, nullptr);
    }
    std::vector<const I3D::ParticleEffect*> DrawOrder() const {
        const auto& list = world->EffectRenderer().VisibleEffects();
        return {list.begin(), list.end()};
    }

    ContentTest::WorkingDirectory here{ContentTest::RunDir()};
    KorvexTest::ShownDevice gpu;
    I3D::RenderContext context;
    IGAME::FrameContext frame;
    std::unique_ptr<IGAME::QuadTreeScene> scene;
    std::unique_ptr<IGAME::World> world;
    std::vector<uint32_t> pixels;
    UINT width = 0, height = 0;
};

TEST_F(BattleEffects, ExplosionsSmokeDustAndTrailsAreDrawnInAStableOrder) {
    StartBattle();
    Draw("battle_effects_start.png");
    std::map<int, int> kinds;
    // Until blasts (5, 7), trails (4), smoke (2) and dust (3) run at once.
    auto battleRages = [&] {
        return kinds.count(2) && kinds.count(3) && kinds.count(4) &&
               (kinds.count(5) || kinds.count(7));
    };
    int steps = 0;
    for (; steps < 600 && !battleRages(); ++steps) {
        Step();
        if (steps % 4 == 0) Smoke();
        kinds.clear();
        for (const I3D::ParticleEffect* e : world->ParticleEffects()) ++kinds[e->Info().type];
    }
    std::string running;
    for (auto [type, n] : kinds) running += " " + std::to_string(type) + ":" + std::to_string(n);
    EXPECT_TRUE(battleRages()) << "after " << steps << " steps, running" << running;
    RecordProperty("effects", running);
    Draw("battle_effects.png");
    std::vector<const I3D::ParticleEffect*> before = DrawOrder();
    ASSERT_GT(before.size(), 5u) << "effects are in view";
    Draw("battle_effects_next.png");
    std::vector<const I3D::ParticleEffect*> after = DrawOrder();
    EXPECT_EQ(after, before) << "nothing moved, so nothing may change its place";
    // Blending adds onto the ground: no effect leaves a square of its own
    // background colour (pure black) on the picture.
    size_t black = 0;
    for (uint32_t p : pixels) black += (p & 0xFFFFFF) == 0;
    EXPECT_EQ(black, 0u);
}

}  // namespace
