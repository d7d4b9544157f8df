#include "engine/resources/deferred_mipmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "engine/core/random.h"
#include "engine/resources/support/bitmap_files.h"
#include "engine/resources/support/data_folder.h"
#include "engine/resources/support/test_device.h"
#include "engine/resources/texel_edit.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"

namespace I3D {
namespace {

using KorvexTest::Bmp24;
using KorvexTest::Bmp8;
using KorvexTest::LevelSize;
using KorvexTest::TexelAt;

struct Owned {
    IDirect3DTexture8* t;
    ~Owned() {
        if (t) t->Release();
    }
};

std::vector<uint32_t> AllTexels(IDirect3DTexture8* texture) {
    std::vector<uint32_t> texels;
    for (UINT L = 0; L < texture->GetLevelCount(); ++L) {
        UINT w, h;
        LevelSize(texture, L, w, h);
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x) texels.push_back(TexelAt(texture, L, x, y));
    }
    return texels;
}

class DeferredMipmapsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TextureOptions::Forget();
        folder.Write("Textures\\Textures.ini", "");
    }
    void TearDown() override { TextureOptions::Forget(); }

    // A texture of varied colour and alpha, so that every mean differs.
    IDirect3DTexture8* Ground(int width, int height) {
        folder.Write("Textures\\Ground.bmp", Bmp24(width, height, [](int x, int y) {
                         return uint32_t((x * 37 + y * 11) % 256) << 16 |
                                uint32_t((x * 5 + y * 29) % 256) << 8 | uint32_t((x * y) % 256);
                     }));
        folder.Write("Textures\\Ground_alpha.bmp",
                     Bmp8(width, height, {}, [](int x, int y) { return (x * 13 + y * 7) % 256; }));
        return TextureManager::Load(gpu.Device(), "Textures\\Ground.bmp", nullptr, 0);
    }

    KorvexTest::DataFolder folder;
    KorvexTest::TestDevice gpu;
};

// The same edits, immediate on one texture and deferred on another: after
// Apply every level of both is the same, whatever the size of the texture,
// the overlap of the edits and the moments Apply is called.
TEST_F(DeferredMipmapsTest, GivesWhatImmediateEditsGive) {
    struct Case {
        int width, height, edits, applyEvery;
    };
    for (Case c : {Case{8, 8, 60, 1000}, Case{7, 5, 80, 7}, Case{1, 6, 20, 3},
                   Case{64, 64, 400, 50}, Case{33, 17, 300, 1000}, Case{203, 41, 1500, 300}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Owned immediate{Ground(c.width, c.height)}, deferred{Ground(c.width, c.height)};
        ASSERT_GT(immediate.t->GetLevelCount(), 1u);
        DeferredMipmaps pending;
        RandomGenerator random(uint32_t(c.width * 100 + c.height));
        for (int i = 0; i < c.edits; ++i) {
            // A few edits fall outside, a few lie on the odd edges.
            int x = random.Next() % (c.width + 4) - 2, y = random.Next() % (c.height + 4) - 2;
            int amount = random.Next() % 3 == 0 ? -64 : (random.Next() % 2 ? -16 : 16);
            if (random.Next() % 4 == 0) {
                TextureManager::BrightnessArea(immediate.t, x, y, 2, amount);
                pending.BrightnessArea(deferred.t, x, y, 2, amount);
            } else {
                TextureManager::Brightness(immediate.t, x, y, amount);
                pending.Brightness(deferred.t, x, y, amount);
            }
            if (i % c.applyEvery == 0) pending.Apply(deferred.t);
        }
        pending.Apply(deferred.t);
        EXPECT_FALSE(pending.Pending());
        EXPECT_EQ(AllTexels(deferred.t), AllTexels(immediate.t));
    }
}

TEST_F(DeferredMipmapsTest, ChangesNothingUntilApplied) {
    Owned tex{Ground(8, 8)};
    const std::vector<uint32_t> before = AllTexels(tex.t);
    DeferredMipmaps pending;
    pending.Brightness(tex.t, 3, 3, -16);
    pending.Brightness(tex.t, 30, 3, -16);  // outside: nothing to hold
    EXPECT_TRUE(pending.Pending());
    EXPECT_EQ(AllTexels(tex.t), before);
    // A rebuilt texture forgets the edits: nothing follows.
    pending.Forget();
    EXPECT_FALSE(pending.Pending());
    pending.Apply(tex.t);
    EXPECT_EQ(AllTexels(tex.t), before);
    // Edits held for one texture are not made on another.
    Owned other{Ground(8, 8)};
    pending.Brightness(tex.t, 3, 3, -16);
    pending.Apply(other.t);
    EXPECT_FALSE(pending.Pending());
    EXPECT_EQ(AllTexels(other.t), before);
    EXPECT_EQ(AllTexels(tex.t), before);
}

// The patch's texture is replaced (and the edits forgotten) between edits:
// the edits that follow go by the new texture's size, not the old one's.
TEST_F(DeferredMipmapsTest, AfterForgetEditsFollowTheNewTexture) {
    DeferredMipmaps pending;
    {
        Owned old{Ground(8, 8)};
        pending.Brightness(old.t, 3, 3, -16);
    }  // released: the new texture may well take its place in memory
    pending.Forget();
    Owned replaced{Ground(33, 17)}, immediate{Ground(33, 17)};
    for (auto [x, y] : {std::pair{30, 15}, std::pair{32, 16}, std::pair{4, 12}}) {
        TextureManager::BrightnessArea(immediate.t, x, y, 1, -40);
        pending.BrightnessArea(replaced.t, x, y, 1, -40);
    }
    pending.Apply(replaced.t);
    EXPECT_EQ(AllTexels(replaced.t), AllTexels(immediate.t));
}

// The fast mean of a whole block, channel by channel: the sum of the four
// truncated to a quarter, with no channel's sum reaching its neighbour.
TEST(WholeBlockMeanTest, IsEachChannelsTruncatedMean) {
    RandomGenerator random(5);
    std::vector<std::array<uint32_t, 4>> blocks = {
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {0u, 0u, 0u, 0u},
        {0xFF00FF00u, 0x00FF00FFu, 0xFF00FF00u, 0x00FF00FFu},
        {0x03030303u, 0x02020202u, 0x01010101u, 0u},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFCFDFEFFu}};
    for (int i = 0; i < 2000; ++i) {
        std::array<uint32_t, 4> block;
        for (uint32_t& texel : block)
            texel = uint32_t(random.Next()) << 17 ^ uint32_t(random.Next()) << 2 ^
                    uint32_t(random.Next());
        blocks.push_back(block);
    }
    for (const auto& block : blocks) {
        const uint32_t top[2] = {block[0], block[1]}, bottom[2] = {block[2], block[3]};
        uint32_t expected = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t sum = 0;
            for (uint32_t texel : block) sum += (texel >> shift) & 0xFF;
            expected |= (sum / 4) << shift;
        }
        ASSERT_EQ(WholeBlockMean(top, bottom), expected)
            << std::hex << block[0] << " " << block[1] << " " << block[2] << " " << block[3];
    }
}

// A rectangle of level 0 changed under mip levels built from it: rebuilding
// the levels above the rectangle gives what rebuilding them all gives.
TEST_F(DeferredMipmapsTest, RefreshAboveARectangleEqualsTheWholeRebuild) {
    struct Case {
        int width, height, x0, y0, x1, y1;
    };
    for (Case c : {Case{16, 16, 3, 5, 9, 6}, Case{7, 5, 0, 0, 6, 4}, Case{33, 17, 31, 2, 40, 16},
                   Case{64, 64, -3, 60, 2, 70}, Case{9, 1, 4, 0, 4, 0}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Owned whole{Ground(c.width, c.height)}, refreshed{Ground(c.width, c.height)};
        for (IDirect3DTexture8* t : {whole.t, refreshed.t}) {
            D3DLOCKED_RECT rect;
            ASSERT_EQ(t->LockRect(0, &rect, nullptr, 0), D3D_OK);
            for (int y = std::max(c.y0, 0); y <= std::min(c.y1, c.height - 1); ++y)
                for (int x = std::max(c.x0, 0); x <= std::min(c.x1, c.width - 1); ++x)
                    static_cast<uint32_t*>(rect.pBits)[y * rect.Pitch / 4 + x] =
                        0x10203040u * uint32_t(x + 3 * y + 1);
            t->UnlockRect(0);
        }
        CreateMipMaps(whole.t, 0);
        RefreshMipMaps(refreshed.t, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(AllTexels(refreshed.t), AllTexels(whole.t));
    }
}

}  // namespace
}  // namespace I3D
