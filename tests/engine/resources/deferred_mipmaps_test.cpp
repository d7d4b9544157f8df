#include "engine/resources/deferred_mipmaps.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/random.h"
#include "engine/resources/support/bitmap_files.h"
#include "engine/resources/support/data_folder.h"
#include "engine/resources/support/test_device.h"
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
                   Case{64, 64, 400, 50}, Case{33, 17, 300, 1000}}) {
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

TEST_F(DeferredMipmapsTest, ChangesOnlyLevelZeroUntilApplied) {
    Owned tex{Ground(8, 8)};
    std::vector<uint32_t> before = AllTexels(tex.t);
    DeferredMipmaps pending;
    pending.Brightness(tex.t, 3, 3, -16);
    EXPECT_TRUE(pending.Pending());
    std::vector<uint32_t> after = AllTexels(tex.t);
    EXPECT_NE(after[3 * 8 + 3], before[3 * 8 + 3]);
    after[3 * 8 + 3] = before[3 * 8 + 3];
    EXPECT_EQ(after, before);
    // A rebuilt texture forgets the edits: nothing above level 0 follows.
    pending.Forget();
    pending.Apply(tex.t);
    EXPECT_EQ(TexelAt(tex.t, 1, 1, 1), before[64 + 1 * 4 + 1]);
}

}  // namespace
}  // namespace I3D
