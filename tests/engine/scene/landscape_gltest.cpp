// Draws a generated landscape with roads, water and level of detail from
// the world's default camera on the gl backend, saves the picture as
// "scene_landscape.png" in the working directory and checks its broad
// composition.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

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

// A gl device over the data folder, a mission-like terrain and its quad
// tree, torn down in the reverse order.
class LandscapeGlTest : public ::testing::Test {
  protected:
    // False without a gl device.
    bool OpenDevice() {
        device_ = std::make_unique<SceneDevice>(PlatformBackend::Gl, kWidth, kHeight);
        if (!device_->Ok()) return false;
        CreateMissionLikeTerrain(terrain_);
        return true;
    }
    RenderContext& Context() { return device_->Context(); }
    // The terrain's quad tree from the camera placed on Context(), with the
    // game's render states and the camera's transforms set on the device.
    IDirect3DDevice8* BuildTree() {
        tree_.Create(QuadTreeDesc{3, 7, 2048, &terrain_, &Context()});
        IDirect3DDevice8* d = device_->Device();
        SetGameRenderStates(d);
        d->SetTransform(D3DTS_VIEW, &Context().view);
        d->SetTransform(D3DTS_PROJECTION, &Context().projection);
        return d;
    }

    SceneDataFolder folder_;
    std::unique_ptr<SceneDevice> device_;
    Terrain terrain_;
    QuadTree tree_;
};

TEST_F(LandscapeGlTest, ContentPackGroundFromTheDefaultCamera) {
    std::string picture = (std::filesystem::current_path() / "scene_landscape_pack.png").string();
    if (!folder_.UseContentPack())
        GTEST_SKIP() << "no generated content pack in " << KORVEX_RUN_DIR;
    ASSERT_TRUE(OpenDevice()) << "no gl device";
    SetWorldCamera(Context());
    IDirect3DDevice8* d = BuildTree();
    RenderContext& context = Context();
    d->BeginScene();
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSky, 1.0f, 0);
    tree_.Render(&context);
    d->EndScene();
    EXPECT_TRUE(SaveBackBufferPng(d, picture)) << picture;
    d->Present(nullptr, nullptr, nullptr, nullptr);
    std::printf("picture: %s\n", picture.c_str());
}

TEST_F(LandscapeGlTest, DefaultCameraViewOfAGeneratedLandscape) {
    std::string picture = (std::filesystem::current_path() / "scene_landscape.png").string();
    ASSERT_TRUE(OpenDevice()) << "no gl device";
    SetWorldCamera(Context());
    IDirect3DDevice8* d = BuildTree();
    RenderContext& context = Context();
    d->BeginScene();
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSky, 1.0f, 0);
    tree_.Render(&context);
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
    tree_.Render(&context);
    d->EndScene();
    EXPECT_TRUE(SaveBackBufferPng(d, wire));
    d->Present(nullptr, nullptr, nullptr, nullptr);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);

    int drawnPatches = 0;
    for (int i = 0; i < tree_.RenderList().Count(); ++i)
        drawnPatches +=
            static_cast<RenderableIndexTex2*>(tree_.RenderList()[i])->mesh.indices.Count() > 0;
    EXPECT_GT(drawnPatches, 8);
}

// The patches a frame leaves out because they lie beyond a side of the view
// would not have changed a pixel: drawing every patch with triangles over
// the frame again, with the frame's states, leaves the picture as it was
// (an equal depth passes and writes the same colour), from a camera that
// sees the map's edge and has patches to either side and behind.
TEST_F(LandscapeGlTest, PatchesLeftOutOfTheViewWouldDrawNothing) {
    ASSERT_TRUE(OpenDevice()) << "no gl device";
    SetWorldCamera(Context(), 700, 150, 600, 0.4f, 0.9f);
    IDirect3DDevice8* d = BuildTree();
    RenderContext& context = Context();
    auto read = [&] {
        std::vector<uint32_t> pixels;
        UINT width = 0, height = 0;
        EXPECT_TRUE(ReadBackBuffer(d, &pixels, &width, &height));
        return pixels;
    };
    d->BeginScene();
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSky, 1.0f, 0);
    tree_.Render(&context);
    const std::vector<uint32_t> frame = read();
    d->SetTexture(0, tree_.TerrainTexture());
    d->SetTexture(1, tree_.DetailTexture());
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADDSIGNED);
    int withIndices = 0;
    for (int i = 0; i < tree_.RenderList().Count(); ++i) {
        auto* patch = static_cast<RenderableIndexTex2*>(tree_.RenderList()[i]);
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
