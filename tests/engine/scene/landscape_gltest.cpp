// Draws a generated landscape with roads, water and level of detail from
// the world's default camera on the gl backend, saves the picture as
// "scene_landscape.png" in the working directory and checks its broad
// composition.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/d3d/frame_capture.h"
#include "engine/scene/quad_tree.h"
#include "engine/scene/quad_tree_node.h"
#include "engine/scene/support/scene_device.h"
#include "engine/scene/support/scene_fixtures.h"
#include "engine/scene/support/scene_lighting.h"
#include "engine/scene/terrain.h"

namespace I3D {
namespace {

using namespace testing;

constexpr int kWidth = 800, kHeight = 600;
constexpr D3DCOLOR kSky = 0xFF6080A0u;

TEST(LandscapeGlTest, ContentPackGroundFromTheDefaultCamera) {
    std::string picture = (std::filesystem::current_path() / "scene_landscape_pack.png").string();
    SceneDataFolder folder;
    if (!folder.UseContentPack()) GTEST_SKIP() << "no generated content pack in " << KORVEX_RUN_DIR;
    SceneDevice device(PlatformBackend::Gl, kWidth, kHeight);
    ASSERT_TRUE(device.Ok()) << "no gl device";
    Terrain terrain;
    CreateMissionLikeTerrain(terrain);
    RenderContext& context = device.Context();
    SetWorldCamera(context);
    QuadTree tree;
    tree.Create(QuadTreeDesc{3, 7, 2048, &terrain, &context});
    IDirect3DDevice8* d = device.Device();
    SetGameRenderStates(d);
    d->SetTransform(D3DTS_VIEW, &context.view);
    d->SetTransform(D3DTS_PROJECTION, &context.projection);
    d->BeginScene();
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSky, 1.0f, 0);
    tree.Render(&context);
    d->EndScene();
    EXPECT_TRUE(SaveBackBufferPng(d, picture)) << picture;
    d->Present(nullptr, nullptr, nullptr, nullptr);
    std::printf("picture: %s\n", picture.c_str());
}

TEST(LandscapeGlTest, DefaultCameraViewOfAGeneratedLandscape) {
    std::string picture = (std::filesystem::current_path() / "scene_landscape.png").string();
    SceneDataFolder folder;
    SceneDevice device(PlatformBackend::Gl, kWidth, kHeight);
    ASSERT_TRUE(device.Ok()) << "no gl device";
    Terrain terrain;
    CreateMissionLikeTerrain(terrain);
    RenderContext& context = device.Context();
    SetWorldCamera(context);
    QuadTree tree;
    tree.Create(QuadTreeDesc{3, 7, 2048, &terrain, &context});

    IDirect3DDevice8* d = device.Device();
    SetGameRenderStates(d);
    d->SetTransform(D3DTS_VIEW, &context.view);
    d->SetTransform(D3DTS_PROJECTION, &context.projection);
    d->BeginScene();
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSky, 1.0f, 0);
    tree.Render(&context);
    d->EndScene();
    std::vector<uint32_t> pixels;
    UINT width = 0, height = 0;
    ASSERT_TRUE(ReadBackBuffer(d, &pixels, &width, &height));
    EXPECT_TRUE(SaveBackBufferPng(d, picture)) << picture;
    d->Present(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(width, UINT(kWidth));
    ASSERT_EQ(height, UINT(kHeight));
    for (uint32_t& p : pixels) p &= 0xFFFFFFu;
    std::printf("picture: %s\n", picture.c_str());

    // The ground fills the view (the camera looks down at pi/5 with a narrow
    // field), and the pond in front of it shows water.
    int ground = 0, bluish = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint32_t p = pixels[size_t(y) * kWidth + x];
            bool isSky = p == (kSky & 0xFFFFFFu);
            if (y > kHeight / 2) ground += !isSky;
            int r = int(p >> 16 & 0xFF), b = int(p & 0xFF);
            bluish += !isSky && b > r + 40;
        }
    EXPECT_GT(ground, kWidth * kHeight / 2 * 95 / 100);
    EXPECT_GT(bluish, 500) << "water";
    // The same frame in wire frame shows the level of detail.
    std::string wire =
        (std::filesystem::path(picture).parent_path() / "scene_landscape_wire.png").string();
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    d->BeginScene();
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    tree.Render(&context);
    d->EndScene();
    EXPECT_TRUE(SaveBackBufferPng(d, wire));
    d->Present(nullptr, nullptr, nullptr, nullptr);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);

    int drawnPatches = 0;
    for (int i = 0; i < tree.RenderList().Count(); ++i)
        drawnPatches +=
            static_cast<RenderableIndexTex2*>(tree.RenderList()[i])->mesh.indices.Count() > 0;
    EXPECT_GT(drawnPatches, 8);
}

// The patches a frame leaves out because they lie beyond a side of the view
// would not have changed a pixel: drawing every patch with triangles over
// the frame again, with the frame's states, leaves the picture as it was
// (an equal depth passes and writes the same colour), from a camera that
// sees the map's edge and has patches to either side and behind.
TEST(LandscapeGlTest, PatchesLeftOutOfTheViewWouldDrawNothing) {
    SceneDataFolder folder;
    SceneDevice device(PlatformBackend::Gl, kWidth, kHeight);
    ASSERT_TRUE(device.Ok()) << "no gl device";
    Terrain terrain;
    CreateMissionLikeTerrain(terrain);
    RenderContext& context = device.Context();
    SetWorldCamera(context, 700, 150, 600, 0.4f, 0.9f);
    QuadTree tree;
    tree.Create(QuadTreeDesc{3, 7, 2048, &terrain, &context});
    IDirect3DDevice8* d = device.Device();
    SetGameRenderStates(d);
    d->SetTransform(D3DTS_VIEW, &context.view);
    d->SetTransform(D3DTS_PROJECTION, &context.projection);
    auto read = [&] {
        std::vector<uint32_t> pixels;
        UINT width = 0, height = 0;
        EXPECT_TRUE(ReadBackBuffer(d, &pixels, &width, &height));
        return pixels;
    };
    d->BeginScene();
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSky, 1.0f, 0);
    tree.Render(&context);
    const std::vector<uint32_t> frame = read();
    d->SetTexture(0, tree.TerrainTexture());
    d->SetTexture(1, tree.DetailTexture());
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADDSIGNED);
    int withIndices = 0;
    for (int i = 0; i < tree.RenderList().Count(); ++i) {
        auto* patch = static_cast<RenderableIndexTex2*>(tree.RenderList()[i]);
        if (patch->mesh.indices.Count() == 0) continue;
        ++withIndices;
        patch->Render(&context);
    }
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    const std::vector<uint32_t> everyPatch = read();
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_GT(withIndices, 8);
    ASSERT_EQ(frame.size(), everyPatch.size());
    size_t changed = 0;
    for (size_t i = 0; i < frame.size(); ++i) changed += frame[i] != everyPatch[i];
    EXPECT_EQ(changed, 0u);
}

}  // namespace
}  // namespace I3D
