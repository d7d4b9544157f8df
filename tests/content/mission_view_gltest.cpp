// The shipped missions drawn by the OpenGL device from their own starting
// cameras, with the pack's textures, models and forests: each frame is
// saved for a look and must show ground, sky or water, not one flat colour.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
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

namespace {

constexpr int kWidth = 640, kHeight = 480;
// The clear colour. Its low four bits in each channel are zero, so the mask used at the end leaves
// it unchanged and bare background counts as exactly one colour.
constexpr uint32_t kSky = 0xFF6090C0u;

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// Projection for row vectors looking along +z: depth runs from 0 at zn to 1 at zf after the
// division by w, which takes the value of z. With fovY 0.9 and an aspect of 4 to 3, h is about
// 2.07 and w about 1.55.
I3D::Matrix4 Perspective(float fovY, float aspect, float zn, float zf) {
    const float h = 1.0f / std::tan(fovY * 0.5f), w = h / aspect;
    I3D::Matrix4 m;
    m.m[0][0] = w;
    m.m[1][1] = h;
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

// Each mission gets its own window, device, scene and world. Nothing is shared between the tests
// but the process-wide texture caches, which are emptied before and after each one.
class MissionView : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        // Textures belong to the device that made them, so none left by an earlier test may be
        // found in the cache.
        I3D::TextureOptions::Forget();
        I3D::TextureManager::ReleaseAll();
        // The backend has to be chosen before the platform's video is started.
        I3D::SelectPlatformBackend(I3D::PlatformBackend::Gl);
        if (!I3D::StartPlatformVideo()) GTEST_SKIP() << "no display";
        WNDCLASSA c{};
        c.lpfnWndProc = Procedure;
        c.lpszClassName = "ContentViewWindow";
        RegisterClassA(&c);
        window_ = CreateWindowExA(0, "ContentViewWindow", "content", WS_OVERLAPPEDWINDOW, 0, 0,
                                  kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
        d3d_ = I3D::CreateGLDirect3D();
        D3DPRESENT_PARAMETERS params;
        params.Windowed = TRUE;
        params.hDeviceWindow = window_;
        params.BackBufferWidth = kWidth;
        params.BackBufferHeight = kHeight;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D16;
        if (d3d_)
            d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device_);
        // A machine that cannot create the device skips the test instead of failing it. A null
        // d3d_ ends here as well, since device_ is then still null.
        if (!device_) GTEST_SKIP() << "no gl device";
        context_.device = device_;
        scene_ = std::make_unique<IGAME::QuadTreeScene>(context_);
        // The world keeps working with the scene through a plain pointer, so the scene has to
        // outlive it.
        world_ = std::make_unique<IGAME::World>(scene_.get());
        lib_ = std::make_unique<IGAME::MissionLib>();
        lib_->SetDecalLibrary(&decals_);
        lib_->Create("Missions");
    }
    // The test framework calls this even after SetUp skipped or failed, so any of the pointers may
    // still be null. The order is that of dependence: world, ground stamps, scene, textures, and
    // the device only after everything that uses it.
    void TearDown() override {
        world_.reset();
        if (scene_) IGAME::GroundStamps::Process().Release(*scene_);
        scene_.reset();
        lib_.reset();
        I3D::TextureManager::ReleaseAll();
        I3D::TextureOptions::Forget();
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
        if (window_) DestroyWindow(window_);
        // Windows refuses to unregister a class while a window of it exists, hence after
        // DestroyWindow.
        UnregisterClassA("ContentViewWindow", nullptr);
    }

    // As the first member it is set before SetUp runs and lasts until all other members are gone,
    // so relative paths resolve for the whole test.
    ContentTest::WorkingDirectory here_{ContentTest::RunDir()};
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    I3D::RenderContext context_;
    // Declared before lib_, which holds a pointer to it, and so destroyed after it.
    IGAME::DecalLibrary decals_;
    std::unique_ptr<IGAME::MissionLib> lib_;
    std::unique_ptr<IGAME::QuadTreeScene> scene_;
    std::unique_ptr<IGAME::World> world_;
};

TEST_P(MissionView, ShowsTheBattlefieldFromTheStartingCamera) {
    const IGAME::Mission& m = *lib_->missions[lib_->GetMissionNum(GetParam())];
    IGAME::WorldDesc desc;
    // The world tests leave the render context out; here it is needed because the scene is going
    // to be drawn.
    desc.renderContext = &context_;
    for (int32_t i = 0; i < m.ways.Count(); ++i) desc.ways.Append(m.ways[i]);
    for (int32_t i = 0; i < m.terrainDscs.Count(); ++i) desc.terrainDescs.Append(m.terrainDscs[i]);
    for (int32_t i = 0; i < m.airfields.Count(); ++i) desc.airfields.Append(m.airfields[i]);
    for (int32_t i = 0; i < m.decals.Count(); ++i) desc.decals.Append(m.decals[i]);
    desc.seed = m.seed;
    ASSERT_NO_THROW(world_->Create(desc));
    for (int32_t i = 0; i < m.objects.Count(); ++i) {
        const IGAME::MissionObject& o = m.objects[i];
        IGAME::SpawnRequest r;
        r.kind = IGAME::SpawnUnit;
        r.type = o.type;
        r.owner = o.owner;
        // The height comes from the finished terrain, so units can be spawned only after the world
        // is created.
        r.position = {o.x, world_->Terrain().GetHeight(o.x, o.z), o.z};
        r.heading = o.angle;
        r.name = o.name;
        // Orders, targets and speeds are not passed on: the units are only needed in the picture.
        world_->Spawn().ISpawn(r);
    }
    world_->PlaceCamera(
        {m.initialCameraPos[0], m.initialCameraPos[1], m.initialCameraPos[2]},
        {m.initialCameraAngle[0], m.initialCameraAngle[1], m.initialCameraAngle[2]});
    // Taken after PlaceCamera, otherwise the matrix would not show the mission's starting view.
    context_.view = world_->TakeViewMatrix();
    context_.projection = Perspective(0.9f, float(kWidth) / kHeight, 1, 3000);
    context_.viewProjection = context_.view * context_.projection;
    IGAME::FrameContext frame;
    frame.viewProjection = context_.viewProjection;
    // Five short steps bring the world to a running state before it is drawn: 0.25 of frame time
    // and about 0.5 of game time.
    for (int i = 0; i < 5; ++i) {
        frame.dt = 0.05f;
        frame.now += 0.1f;  // game time runs about twice as fast as the frames
        world_->Physics(frame);
    }
    // The device gets the matrices separately, as its fixed-function drawing does not read the
    // render context.
    device_->SetTransform(D3DTS_VIEW, &context_.view);
    device_->SetTransform(D3DTS_PROJECTION, &context_.projection);
    // The game's device set-up: lighting, depth, filters, culling, a white
    // material, the world's lights.
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    device_->SetRenderState(D3DRS_ZENABLE, TRUE);
    for (DWORD stage : {0u, 1u}) {
        device_->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device_->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device_->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    }
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    D3DMATERIAL8 material;
    // White in every component, so the material does not tint what the lights and textures give.
    material.Diffuse = material.Ambient = material.Specular = {1, 1, 1, 1};
    device_->SetMaterial(&material);
    world_->SetupLights(device_);
    std::vector<uint32_t> pixels;
    UINT width = 0, height = 0;
    // The scene is drawn and presented twice. Both passes save under the same name, so the picture
    // kept is the second one.
    for (int pass = 0; pass < 2; ++pass) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSky, 1, 0);
        device_->BeginScene();
        scene_->Tree().Render(&context_);
        device_->EndScene();
        // Read before Present, after which the content of the back buffer can no longer be relied
        // on.
        ASSERT_TRUE(I3D::ReadBackBuffer(device_, &pixels, &width, &height));
        const std::string name = std::string(GetParam()).substr(0, 4);
        I3D::SaveBackBufferPng(device_, ::testing::TempDir() + "korvex_mission_" + name + ".png");
        device_->Present(nullptr, nullptr, nullptr, nullptr);
    }
    std::set<uint32_t> colours;
    // Takes every 97th pixel, about 3170 of a 640 by 480 frame; 97 does not divide the width, so
    // the samples wander over the columns. The mask keeps the upper four bits of each channel, so
    // slight shading does not count: 6599CF and 6090C0 are one colour.
    for (size_t i = 0; i < pixels.size(); i += 97) colours.insert(pixels[i] & 0xF0F0F0u);
    EXPECT_GT(colours.size(), 20u) << "the frame is all but one colour";
}

INSTANTIATE_TEST_SUITE_P(Shipped, MissionView,
                         ::testing::Values("pa01.ini", "pa02.ini", "pa03.ini", "pa04.ini",
                                           "is01.ini", "is02.ini", "is03.ini", "is04.ini"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may not contain a dot, so "pa01.ini" becomes "pa01".
                             return std::string(info.param).substr(0, 4);
                         });

}  // namespace
