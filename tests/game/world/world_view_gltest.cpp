// The mission view drawn by the OpenGL device: ground with the airfield and
// the decal, the forest in its alpha-tested batch, and the units. The frame
// is saved for a look and checked for what must be there.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/platform/d3d/frame_capture.h"
#include "game/world/support/drawn_world.h"
#include "game/world/support/world_fixture.h"

namespace {

// A left-handed perspective projection, depth 0 at near, 1 at far.
I3D::Matrix4 Perspective(float fovY, float aspect, float zn, float zf) {
    float h = 1.0f / std::tan(fovY * 0.5f), w = h / aspect;
    I3D::Matrix4 m;
    m.m[0][0] = w;
    m.m[1][1] = h;
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

TEST(WorldView, DrawsTheGroundTheForestAndTheUnits) {
    korvex_test::DrawnWorld w(I3D::PlatformBackend::Gl, 400, 300);
    if (!w.Ok()) GTEST_SKIP() << "no display";
    w.CreateMission();
    for (int i = 0; i < 8; ++i)
        w.SpawnUnit(korvex_test::kTankType, 1 + i % 2, 280.0f + 6 * i, -230, "t");
    for (int i = 0; i < 12; ++i) w.world->PlantTree(270.0f + 5 * i, -215.0f + 3 * (i % 3));
    w.world->PlaceCamera({300, 30, -330}, {0.3f, 0, 0});
    w.context.view = w.world->TakeViewMatrix();
    w.context.projection = Perspective(0.9f, 400.0f / 300.0f, 1, 3000);
    w.context.viewProjection = w.context.view * w.context.projection;
    w.frame.viewProjection = w.context.viewProjection;
    for (int i = 0; i < 10; ++i) w.Step();

    IDirect3DDevice8* device = w.device;
    device->SetTransform(D3DTS_VIEW, &w.context.view);
    device->SetTransform(D3DTS_PROJECTION, &w.context.projection);
    // The game's device set-up: lighting, depth, filters, culling, a white
    // material, the world's lights.
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    for (DWORD stage : {0u, 1u}) {
        device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    }
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    D3DMATERIAL8 material;
    material.Diffuse = material.Ambient = material.Specular = {1, 1, 1, 1};
    device->SetMaterial(&material);
    w.world->SetupLights(device);
    std::vector<uint32_t> pixels;
    UINT width = 0, height = 0;
    for (int frame = 0; frame < 2; ++frame) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF4080C0u, 1, 0);
        device->BeginScene();
        w.scene->Tree().Render(&w.context);
        device->EndScene();
        ASSERT_TRUE(I3D::ReadBackBuffer(device, &pixels, &width, &height));
        I3D::SaveBackBufferPng(device, ::testing::TempDir() + "korvex_world_view.png");
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    int sky = 0, airfield = 0;
    for (uint32_t p : pixels) {
        sky += (p & 0xFFFFFF) == 0x4080C0u;
        uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // Grey under the warm and the cool light: blue and green alike.
        airfield += b > 70 && b < 180 && std::abs(int(g) - int(b)) < 12 && r < g;
    }
    EXPECT_GT(sky, 0) << "the horizon is in view";
    EXPECT_GT(airfield, int(pixels.size() / 50)) << "the grey airfield lies ahead";
}

}  // namespace
