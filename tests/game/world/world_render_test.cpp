// One frame of the mission view on the headless device with the real
// scene: the order of what is drawn, the view with its one-frame shake,
// the minimap's view marker, selection markers, the drag rectangle, the
// profiler read-outs, and the render states the frame gives back.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/platform/d3d/headless_device.h"
#include "engine/resources/texture_manager.h"
#include "game/world/support/drawn_world.h"
#include "game/world/support/mission_view.h"
#include "game/world/support/world_fixture.h"

namespace {

using I3D::HeadlessDraw;
using I3D::Matrix4;
using I3D::Vector3;
using korvex_test::kBuildingType;
using korvex_test::kTankType;

struct CountingDisplay : I3D::ProfileDisplayInterface {
    void Render(const I3D::RenderContext&, I3D::SectionProfile& profile) override {
        shown.push_back(&profile);
    }
    std::vector<const I3D::SectionProfile*> shown;
};

// The game's frame set-up around the world's view.
void GameFrameStates(IDirect3DDevice8* d, const I3D::RenderContext& context) {
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    const Matrix4 identity = Matrix4::Identity();
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &context.projection);
}

I3D::DeviceState CurrentState(IDirect3DDevice8* d) {
    I3D::DeviceState s;
    for (int i = 0; i < D3D_RENDERSTATE_COUNT; ++i)
        d->GetRenderState(D3DRENDERSTATETYPE(i), &s.renderStates[size_t(i)]);
    for (int stage = 0; stage < 2; ++stage)
        for (int i = 0; i < D3D_TEXTURESTAGESTATE_COUNT; ++i)
            d->GetTextureStageState(DWORD(stage), D3DTEXTURESTAGESTATETYPE(i),
                                    &s.stageStates[size_t(stage)][size_t(i)]);
    d->GetTransform(D3DTS_VIEW, &s.view);
    d->GetTransform(D3DTS_PROJECTION, &s.projection);
    d->GetTransform(D3DTS_WORLD, &s.world);
    return s;
}

class WorldRender : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(w.Ok());
        w.CreateMission();
        w.world->RenderProfile().display = &display;
        w.world->PhysicsProfile().display = &display;
        korvex_test::LookFrom(*w.world, w.context, {280, 60, -330}, {0.6f, 0, 0});
        GameFrameStates(w.device, w.context);
    }
    std::vector<HeadlessDraw> Frame() {
        Record().ClearLog();
        w.world->Render(w.context);
        return Record().draws;
    }
    I3D::HeadlessRecord& Record() { return *I3D::HeadlessRecordOf(w.device); }
    IDirect3DTexture8* SelectBox() {
        return I3D::TextureManager::GetTexture(w.context, "Textures\\SelectBox.bmp", nullptr, 0);
    }
    static int IndexOf(const std::vector<HeadlessDraw>& draws, const void* texture) {
        for (size_t i = 0; i < draws.size(); ++i)
            if (draws[i].textures[0] == texture) return int(i);
        return -1;
    }

    korvex_test::DrawnWorld w;
    CountingDisplay display;
};

TEST_F(WorldRender, AFrameShakesOnceDrawsTheSceneTheMinimapAndOneMarkerAndBarPerSelection) {
    // The view is published for everyone who projects, with this frame's
    // shakes added up; the next frame has none.
    w.world->TurnCamera({0, 0.7f, 0});
    const Vector3 at = w.world->Camera().Position();
    w.world->AddForce(at, {0, 2, 0});
    w.world->AddForce(at + Vector3(3, 0, 0), {1, 0, 0});  // within 10: full force
    Frame();
    const Matrix4 still = w.world->Camera().ViewMatrix();
    const Matrix4 shaken = Matrix4::Translation(1, 2, 0) * still;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(w.context.view.m[r][c], shaken.m[r][c], 1e-4f);
    const Matrix4 vp = w.context.view * w.context.projection;
    EXPECT_EQ(w.context.viewProjection, vp);
    EXPECT_EQ(w.world->Frame().viewProjection, vp) << "units project with the same view";
    Frame();
    EXPECT_EQ(w.context.view, still) << "the next frame has no shake";

    std::vector<IGAME::Tank*> own;
    for (int i = 0; i < 3; ++i) own.push_back(w.SpawnUnit(kTankType, 2, 270.0f + 8 * i, -250, "o"));
    w.SpawnUnit(kBuildingType, 3, 320, -240, "e");

    display.shown.clear();
    std::vector<HeadlessDraw> draws = Frame();
    int minimap = IndexOf(draws, w.world->GetMinimap().Display());
    ASSERT_GT(minimap, 0) << "the scene comes first";
    EXPECT_EQ(IndexOf(draws, SelectBox()), -1) << "nothing selected, no marker";
    EXPECT_EQ(display.shown, (std::vector<const I3D::SectionProfile*>{&w.world->RenderProfile(),
                                                                      &w.world->PhysicsProfile()}));

    for (IGAME::Tank* unit : own) w.world->Select(unit);
    draws = Frame();
    minimap = IndexOf(draws, w.world->GetMinimap().Display());
    ASSERT_EQ(int(draws.size()), minimap + 1 + 6) << "three markers and three bars, last";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(draws[size_t(minimap + 1 + 2 * i)].textures[0], SelectBox()) << i;
        EXPECT_EQ(draws[size_t(minimap + 2 + 2 * i)].textures[0], nullptr) << "bar " << i;
    }
    // The camera arrow stands where the lower middle of the view meets the ground.
    I3D::Vector2 ground;
    ASSERT_TRUE(w.world->GroundUnder({0, -0.5f}, ground));
    EXPECT_EQ(w.world->GetMinimap().ViewPoint().x, ground.x);
    EXPECT_EQ(w.world->GetMinimap().ViewPoint().y, ground.y);
    EXPECT_EQ(w.world->GetMinimap().ViewYaw(), w.world->Camera().Angles().y);
}

// The world's fragments under the opaque minimap are never shaded: its quad
// is drawn first, turned as the minimap is, at depth 0 and leaving every
// colour as it was; the minimap then covers exactly those pixels.
TEST_F(WorldRender, TheMinimapsQuadFirstMasksTheWorldUnderIt) {
    w.world->TurnCamera({0, 0.9f, 0});
    Frame();
    std::vector<HeadlessDraw> draws = Frame();
    const int minimap = IndexOf(draws, w.world->GetMinimap().Display());
    ASSERT_GT(minimap, 1);
    const HeadlessDraw& mask = draws.front();
    const HeadlessDraw& shown = draws[size_t(minimap)];
    EXPECT_EQ(mask.textures[0], nullptr);
    EXPECT_EQ(mask.stream, shown.stream);
    EXPECT_EQ(mask.indexBuffer, shown.indexBuffer);
    EXPECT_EQ(mask.state.world, shown.state.world) << "turned by the same yaw";
    for (const HeadlessDraw* d : {&mask, &shown}) {
        EXPECT_EQ(d->state.view, Matrix4::Identity());
        EXPECT_EQ(d->state.projection, Matrix4::Identity());
        EXPECT_EQ(d->state.RenderState(D3DRS_ZENABLE), DWORD(TRUE));
        EXPECT_EQ(d->state.RenderState(D3DRS_ZWRITEENABLE), DWORD(TRUE));
        EXPECT_EQ(d->state.RenderState(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
        EXPECT_EQ(I3D::TransformCoord({1, 1, 0}, d->state.world).z, 0.0f);
    }
    EXPECT_EQ(mask.state.RenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
    EXPECT_EQ(mask.state.RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_ZERO));
    EXPECT_EQ(mask.state.RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(shown.state.RenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE)) << "opaque";
    EXPECT_EQ(shown.state.RenderState(D3DRS_ALPHATESTENABLE), DWORD(FALSE)) << "opaque";
    // The scene after the mask draws with the frame's own states.
    const HeadlessDraw& scene = draws[1];
    EXPECT_EQ(scene.state.RenderState(D3DRS_LIGHTING), DWORD(TRUE));
    EXPECT_EQ(scene.state.view, w.context.view);
    EXPECT_EQ(scene.state.projection, w.context.projection);
}

TEST_F(WorldRender, TheFrameGivesBackTheStatesItChangesAndDrawsTheDragRectangleLast) {
    w.world->Select(w.SpawnUnit(kTankType, 2, 280, -250, "o"));
    w.world->MouseDown({-0.5f, 0.5f});
    w.world->Drag({-0.5f, 0.5f}, {0.5f, -0.5f});
    const I3D::DeviceState before = CurrentState(w.device);
    std::vector<HeadlessDraw> draws = Frame();
    const I3D::DeviceState after = CurrentState(w.device);

    ASSERT_FALSE(draws.empty());
    const HeadlessDraw& drag = draws.back();
    EXPECT_EQ(drag.textures[0], w.world->DragTexture());
    ASSERT_NE(drag.textures[0], nullptr);
    EXPECT_EQ(drag.state.RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    EXPECT_EQ(drag.state.RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(drag.state.RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(drag.state.RenderState(D3DRS_ALPHAREF), 16u);
    EXPECT_EQ(drag.state.StageState(0, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(drag.state.view, Matrix4::Identity());
    Vector3 a = I3D::TransformCoord({0, 0, 0}, drag.state.world);
    Vector3 b = I3D::TransformCoord({1, 1, 0}, drag.state.world);
    EXPECT_EQ(a, Vector3(-0.5f, 0.5f, 0));
    EXPECT_EQ(b, Vector3(0.5f, -0.5f, 0)) << "stretched over the middle, upside down";

    // Everything the frame set is set back, except what the drawing leaves:
    // the blend factors and alpha function, the world transform, and the
    // new view.
    const std::vector<int> left = {D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ALPHAFUNC,
                                   D3DRS_ALPHAREF};
    for (int i = 0; i < D3D_RENDERSTATE_COUNT; ++i) {
        if (std::find(left.begin(), left.end(), i) != left.end()) continue;
        EXPECT_EQ(after.renderStates[size_t(i)], before.renderStates[size_t(i)]) << "state " << i;
    }
    for (int stage = 0; stage < 2; ++stage)
        for (int i = 0; i < D3D_TEXTURESTAGESTATE_COUNT; ++i)
            EXPECT_EQ(after.stageStates[size_t(stage)][size_t(i)],
                      before.stageStates[size_t(stage)][size_t(i)])
                << "stage " << stage << " state " << i;
    EXPECT_EQ(after.projection, before.projection);
    EXPECT_EQ(after.view, w.context.view);

    // A drag that began on the minimap draws no rectangle; neither does a
    // finished one.
    w.world->MouseUp({-0.5f, 0.5f}, {0.5f, -0.5f});
    EXPECT_NE(Frame().back().textures[0], w.world->DragTexture());
    w.world->MouseDown({0.7f, 0.6f});
    ASSERT_TRUE(w.world->IsDraggingMinimap());
    EXPECT_EQ(IndexOf(Frame(), w.world->DragTexture()), -1);
}

}  // namespace

namespace {

// On hilly ground, from near and far, through the game's projection and a
// common one with a far plane, the ground point under the cursor lies
// under the cursor: projected back it lands where the cursor is.
TEST(WorldGroundPoint, TheGroundUnderTheCursorProjectsBackOntoIt) {
    korvex_test::DrawnWorld w;
    ASSERT_TRUE(w.Ok());
    w.CreateMission(11);
    const Vector3 cameras[][2] = {{{290, 60, -330}, {0.5f, 0, 0}},
                                  {{0, 200, -300}, {0.6f, 0.3f, 0}},
                                  {{100, 80, 100}, {0.3f, -1.0f, 0}}};
    const Matrix4 projections[] = {korvex_test::GameProjection(),
                                   korvex_test::Perspective(0.9f, 4.0f / 3, 1, 3000)};
    for (const Matrix4& projection : projections) {
        for (const auto& c : cameras) {
            korvex_test::LookFrom(*w.world, w.context, c[0], c[1], projection);
            for (float sx = -0.9f; sx <= 0.9f; sx += 0.3f) {
                for (float sy = -0.9f; sy <= -0.1f; sy += 0.2f) {
                    I3D::Vector2 g;
                    ASSERT_TRUE(w.world->GroundUnder({sx, sy}, g));
                    float h = w.world->Terrain().GetHeight(g.x, g.y);
                    Vector3 back = I3D::TransformCoord({g.x, h, g.y}, w.context.viewProjection);
                    EXPECT_NEAR(back.x, sx, 0.005f) << c[0].x << " " << sx << " " << sy;
                    EXPECT_NEAR(back.y, sy, 0.005f) << c[0].x << " " << sx << " " << sy;
                }
            }
        }
    }
}

}  // namespace
