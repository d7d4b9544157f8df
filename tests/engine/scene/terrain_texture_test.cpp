/*
 * Checks the textures a terrain mixes for its patches, on a device with no need of a real screen
 * and with bitmaps from a data folder. The terrain fetches its ground textures through the texture
 * manager, and the quad tree keeps the mixed results in its level 3 nodes. Locals are destroyed in
 * reverse order, so the terrain and tree go before the device and folder they were built on.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/exceptions.h"
#include "engine/resources/texture_manager.h"
#include "engine/scene/quad_tree.h"
#include "engine/scene/support/scene_device.h"
#include "engine/scene/support/scene_fixtures.h"
#include "engine/scene/terrain.h"

namespace I3D {
namespace {

using namespace testing;

TEST(TerrainTextureTest, MissingGroundTextureRaisesTheLoadersTextAndLocksNothing) {
    SceneDataFolder folder;
    SceneDevice device;
    std::filesystem::remove(folder.Root() / "Textures" / "Rock.bmp");
    Terrain terrain;
    CreateMissionLikeTerrain(terrain);
    try {
        terrain.GetTexture(device.Context(), 0, 0, 256, 256);
        // Reached only when nothing was thrown; FAIL then leaves the test at once.
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_NE(std::string(e.Text()).find("Rock.bmp"), std::string::npos) << e.Text();
    }
    // The textures fetched before the failure are not left locked.
    IDirect3DTexture8* desert =
        TextureManager::GetTexture(device.Context(), "Textures\\Desert.bmp", nullptr, 0);
    D3DLOCKED_RECT rect;
    // Direct3D refuses to lock a level that is already locked, so D3D_OK shows that the failed
    // call gave its lock back.
    ASSERT_EQ(desert->LockRect(0, &rect, nullptr, 0), D3D_OK);
    desert->UnlockRect(0);
}

TEST(TerrainTextureTest, PatchTextureHasAFullMipChainBuiltFromLevelZero) {
    SceneDataFolder folder;
    SceneDevice device;
    Terrain terrain;
    CreateMissionLikeTerrain(terrain);
    IDirect3DTexture8* t = terrain.GetTexture(device.Context(), -256, 512, 0, 768);
    ASSERT_NE(t, nullptr);
    // A full chain halves 256 down to 1, which takes 8 steps and so 9 levels.
    ASSERT_EQ(t->GetLevelCount(), 9u);
    D3DSURFACE_DESC desc;
    t->GetLevelDesc(8, &desc);
    EXPECT_EQ(desc.Width, 1u);
    // Level 1 is the 2 x 2 box filter of level 0.
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            uint32_t c = TexelAt(t, 10 + dx, 20 + dy);
            // Channels are summed apart so that none carries into the next. The division by 4
            // below rounds down: 1 + 2 + 2 + 2 = 7 gives 1.
            for (int ch = 0; ch < 4; ++ch) sum[ch] += (c >> (8 * ch)) & 0xFF;
        }
    D3DLOCKED_RECT rect;
    ASSERT_EQ(t->LockRect(1, &rect, nullptr, 0), D3D_OK);
    // Pitch is in bytes and a texel has 4 of them. Texels (10..11, 20..21) of level 0 shrink to
    // column 5, row 10 here.
    uint32_t mip = static_cast<const uint32_t*>(rect.pBits)[size_t(10) * (rect.Pitch / 4) + 5];
    t->UnlockRect(1);
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ((mip >> (8 * ch)) & 0xFF, sum[ch] / 4);
    t->Release();
}

TEST(TerrainTextureTest, NewDeviceRebuildsPatchTexturesAndBuffers) {
    SceneDataFolder folder;
    SceneDevice device;
    Terrain terrain;
    CreateMissionLikeTerrain(terrain);
    SetWorldCamera(device.Context());
    QuadTree tree;
    tree.Create(QuadTreeDesc{3, 7, 2048, &terrain, &device.Context()});
    tree.Render(&device.Context());
    std::vector<QTNode*> stack = {tree.Root()};
    QTNodeTerraTex* patch = nullptr;
    // Walks down from the root until a level 3 node turns up. The cast has no check at run time;
    // the level alone tells that the node is a QTNodeTerraTex.
    while (!patch) {
        QTNode* n = stack.back();
        stack.pop_back();
        if (n->level == 3)
            patch = static_cast<QTNodeTerraTex*>(n);
        else
            for (QTNode* c : n->children) stack.push_back(c);
    }
    uint32_t texel = TexelAt(patch->patchTexture, 77, 99);
    // The texel must be read before this line, while the old patch texture is still there. Equal
    // colour after Init3D shows that the content was mixed again, not just a blank texture
    // allocated.
    TextureManager::ReleaseAll();
    tree.Init3D(&device.Context(), true);
    ASSERT_NE(patch->patchTexture, nullptr);
    EXPECT_EQ(TexelAt(patch->patchTexture, 77, 99), texel);
    EXPECT_NE(patch->water.textures[0], nullptr);
    EXPECT_NE(patch->water.Mesh().indexBuffer, nullptr);
    EXPECT_NE(patch->mesh.vertexBuffer, nullptr);
    EXPECT_TRUE(tree.IsInvalidated());
    tree.Render(&device.Context());
    EXPECT_FALSE(tree.IsInvalidated());
}

}  // namespace
}  // namespace I3D
