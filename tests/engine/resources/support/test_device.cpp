/*
 * Reads back texels and level sizes for the tests, reporting a failed call through gtest instead
 * of throwing.
 */
#include "engine/resources/support/test_device.h"

#include <gtest/gtest.h>

namespace KorvexTest {

uint32_t TexelAt(IDirect3DTexture8* texture, UINT level, UINT x, UINT y) {
    D3DLOCKED_RECT rect;
    if (FAILED(texture->LockRect(level, &rect, nullptr, 0))) {
        ADD_FAILURE() << "lock of level " << level;
        return 0xDEADBEEF;
    }
    // Pitch is in bytes, so the row is found before the cast to texels.
    uint32_t texel = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rect.pBits) +
                                                       size_t(y) * size_t(rect.Pitch))[x];
    texture->UnlockRect(level);
    return texel;
}

void LevelSize(IDirect3DTexture8* texture, UINT level, UINT& width, UINT& height) {
    D3DSURFACE_DESC desc;
    EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    width = desc.Width;
    height = desc.Height;
}

}  // namespace KorvexTest
