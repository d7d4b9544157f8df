// Texel edits lock only the rows they change, so a device uploads those rows
// and not whole levels: every texel an edit changes, in every level, lies in
// the rows the texture reports changed, and those rows stay few.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/platform/d3d/resources.h"
#include "engine/resources/deferred_mipmaps.h"
#include "engine/resources/texture_manager.h"

namespace {

using I3D::D3D::Texture;

struct Case {
    const char* name;
    std::function<void(Texture*)> edit;
    int maxLevel0Rows;  // how many rows of level 0 may be reported changed
};

Texture* PaintedTexture() {
    HRESULT result;
    // Level count 0 asks for the whole chain: 64 x 32 down to 1 x 1 is 7 levels.
    Texture* t = Texture::Make(64, 32, 0, D3DFMT_A8R8G8B8, 0, D3DPOOL_MANAGED, &result);
    // Texels vary with their index and have alpha 255. The remainder stays below 0xFFFFFF, so it
    // can't reach the alpha byte.
    for (int l = 0; l < t->LevelCount(); ++l)
        for (size_t i = 0; i < t->LevelAt(l).texels.size(); ++i)
            t->LevelAt(l).texels[i] = 0xFF000000u | uint32_t(i * 2654435761u % 0xFFFFFFu);
    t->dirtyLevels_ = 0;  // as after an upload
    return t;
}

TEST(TexelEditRows, ChangedTexelsLieInTheReportedRows) {
    // The bounds are counted in whole 2 x 2 blocks: radius 2 around row 10 covers rows 8 to 12, so
    // 8 to 13 may be reported, 6 rows. By the bottom edge, rows 28 to 31 remain, 4 rows.
    const Case cases[] = {
        {"one texel with its chain",
         [](Texture* t) { I3D::TextureManager::Brightness(t, 9, 21, -40); }, 2},
        {"a square", [](Texture* t) { I3D::TextureManager::BrightnessArea(t, 30, 10, 2, -25); }, 6},
        {"a square by the bottom edge",
         [](Texture* t) { I3D::TextureManager::BrightnessArea(t, 63, 31, 3, -25); }, 4},
        {"deferred edits far apart",
         [](Texture* t) {
             // A level keeps one span of rows, so two distant edits also report what lies between:
             // row 3 with its block from 2, and rows 26 to 28 with their block to 29, make 2 to
             // 29, 28 rows.
             I3D::DeferredMipmaps deferred;
             deferred.Brightness(t, 5, 3, -30);
             deferred.BrightnessArea(t, 40, 27, 1, -30);
             deferred.Apply(t);
         },
         28},
        {"a point outside, locked whole as before",
         [](Texture* t) { I3D::TextureManager::Brightness(t, 70, 5, -30); }, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture* t = PaintedTexture();
        std::vector<Texture::Texels> before;
        for (int l = 0; l < t->LevelCount(); ++l) before.push_back(t->LevelAt(l).texels);
        c.edit(t);
        bool anyChange = false;
        for (int l = 0; l < t->LevelCount(); ++l) {
            const Texture::Level& level = t->LevelAt(l);
            // The span of a level counts only while its bit is set; a clear bit means that no
            // texel of the level may have changed.
            const bool dirty = t->dirtyLevels_ & (1u << l);
            for (UINT y = 0; y < level.height; ++y)
                for (UINT x = 0; x < level.width; ++x) {
                    if (level.texels[y * level.width + x] == before[l][y * level.width + x])
                        continue;
                    anyChange = true;
                    ASSERT_TRUE(dirty) << "level " << l;
                    ASSERT_GE(y, level.dirtyTop) << "level " << l;
                    // dirtyBottom is one past the last reported row.
                    ASSERT_LT(y, level.dirtyBottom) << "level " << l;
                }
            if (dirty) {
                EXPECT_LE(level.dirtyBottom, level.height) << "level " << l;
            }
        }
        if (t->dirtyLevels_ & 1u) {
            EXPECT_LE(int(t->LevelAt(0).dirtyBottom - t->LevelAt(0).dirtyTop), c.maxLevel0Rows);
        }
        // A bound of 32, the whole height, doubles as the mark of a case that must change nothing,
        // so an edit that does change texels needs a smaller bound.
        EXPECT_EQ(anyChange, c.maxLevel0Rows < 32);
        t->Release();
    }
}

TEST(TexelEditRows, LocksWidenTheRowsUntilTheUpload) {
    Texture* t = PaintedTexture();
    D3DLOCKED_RECT locked;
    // RECT is left, top, right, bottom: columns 4 to 8, rows 7 to 9.
    const RECT rows = {4, 7, 9, 10};
    // Nothing is written through these locks: locking alone reports the rows.
    ASSERT_EQ(t->LockRect(1, &locked, &rows, 0), D3D_OK);
    EXPECT_EQ(locked.pBits, t->LevelAt(1).texels.data() + 7 * 32 + 4);
    ASSERT_EQ(t->UnlockRect(1), D3D_OK);
    const RECT later = {0, 2, 1, 3};
    ASSERT_EQ(t->LockRect(1, &locked, &later, 0), D3D_OK);
    ASSERT_EQ(t->UnlockRect(1), D3D_OK);
    EXPECT_EQ(t->dirtyLevels_, 2u);
    // The span is the union of rows 7 to 9 and row 2, so 3 to 6 are included though neither lock
    // covered them.
    EXPECT_EQ(t->LevelAt(1).dirtyTop, 2u);
    EXPECT_EQ(t->LevelAt(1).dirtyBottom, 10u);
    ASSERT_EQ(t->LockRect(1, &locked, nullptr, 0), D3D_OK);
    ASSERT_EQ(t->UnlockRect(1), D3D_OK);
    EXPECT_EQ(t->LevelAt(1).dirtyTop, 0u);
    EXPECT_EQ(t->LevelAt(1).dirtyBottom, 16u);
    t->dirtyLevels_ = 0;
    ASSERT_EQ(t->LockRect(1, &locked, &rows, 0), D3D_OK);
    ASSERT_EQ(t->UnlockRect(1), D3D_OK);
    EXPECT_EQ(t->LevelAt(1).dirtyTop, 7u);  // a new span after the upload
    t->Release();
}

}  // namespace
