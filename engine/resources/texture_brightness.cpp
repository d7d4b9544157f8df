// Texel edits of the texture manager: one texel of level 0 changes and the
// texels above it in the mip chain follow, one lock per level.
#include <algorithm>
#include <cstdint>

#include "engine/core/exceptions.h"
#include "engine/resources/color.h"
#include "engine/resources/mip_levels.h"
#include "engine/resources/texel_edit.h"
#include "engine/resources/texture_level.h"
#include "engine/resources/texture_manager.h"

namespace I3D {

TexelChannels BlockMean(const LockedLevel& level, int32_t width, int32_t height, int32_t x,
                        int32_t y) {
    int32_t x0 = x - x % 2, y0 = y - y % 2;
    if (x0 + 1 < width && y0 + 1 < height) {
        // A whole block (nearly always): a quarter of each sum, truncated, is
        // what the general path below computes.
        const uint32_t* top = level.Row(uint32_t(y0)) + x0;
        const uint32_t* bottom = level.Row(uint32_t(y0 + 1)) + x0;
        auto mean = [&](int shift) {
            return int((((top[0] >> shift) & 0xFF) + ((top[1] >> shift) & 0xFF) +
                        ((bottom[0] >> shift) & 0xFF) + ((bottom[1] >> shift) & 0xFF)) >>
                       2);
        };
        return {mean(24), mean(16), mean(8), mean(0)};
    }
    int count = 0;
    int sum[4] = {0, 0, 0, 0};
    for (int32_t j = y0; j < y0 + 2 && j < height; ++j) {
        for (int32_t i = x0; i < x0 + 2 && i < width; ++i) {
            int c[4];
            UnpackColor(level.Row(uint32_t(j))[i], c[0], c[1], c[2], c[3]);
            for (int k = 0; k < 4; ++k) sum[k] += c[k];
            ++count;
        }
    }
    float scale = 1.0f / float(count);
    auto mean = [&](int k) { return std::clamp(int(float(sum[k]) * scale), 0, 255); };
    return {mean(0), mean(1), mean(2), mean(3)};
}

D3DSURFACE_DESC DescribeLevel0ForBrightness(IDirect3DTexture8* texture) {
    D3DSURFACE_DESC desc;
    if (FAILED(texture->GetLevelDesc(0, &desc))) {
        IEX::ThrowText("TextureManager::Brightness: Can't get description of Texture level 0");
    }
    return desc;
}

bool BrightenLevel0(IDirect3DTexture8* texture, uint32_t width, uint32_t height, int x, int y,
                    int amount, TexelChannels* blockMean) {
    bool inside = x >= 0 && y >= 0 && uint32_t(x) < width && uint32_t(y) < height;
    // The texel's row and the 2 x 2 block it belongs to; a point outside
    // changes nothing but is locked as before, whole.
    const uint32_t blockTop = inside ? uint32_t(y - y % 2) : 0;
    LockedLevel level =
        inside ? LockedLevel(texture, 0, width, blockTop, std::min(blockTop + 2, height))
               : LockedLevel(texture, 0);
    if (!level.Locked() || !level.HasData() || !level.PitchHolds(width)) {
        IEX::ThrowText("TextureManager::Brightness can't lock texture");
    }
    if (inside) {
        uint32_t& texel = level.Row(uint32_t(y))[x];
        texel = AddBrightness(texel, amount);
        if (blockMean && texture->GetLevelCount() > 1)
            *blockMean = BlockMean(level, int32_t(width), int32_t(height), x, y);
    }
    if (FAILED(level.Unlock())) IEX::ThrowText("TextureManager::Brightness can't unlock texture");
    return inside;
}

void TextureManager::Brightness(IDirect3DTexture8* texture, int x, int y, int amount) {
    TexelChannels above;
    const D3DSURFACE_DESC desc = DescribeLevel0ForBrightness(texture);
    bool inside = BrightenLevel0(texture, desc.Width, desc.Height, x, y, amount, &above);
    if (inside && texture->GetLevelCount() > 1)
        UpdateMipmaps(texture, x, y, above.a, above.r, above.g, above.b);
}

void TextureManager::BrightnessArea(IDirect3DTexture8* texture, int x, int y, int radius,
                                    int amount) {
    const D3DSURFACE_DESC desc = DescribeLevel0ForBrightness(texture);
    // Texels outside the texture change nothing, so only the part of the
    // square inside it is visited.
    ForEachTexelOfSquare(desc.Width, desc.Height, x, y, radius,
                         [&](int tx, int ty) { Brightness(texture, tx, ty, amount); });
}

void TextureManager::UpdateMipmaps(IDirect3DTexture8* texture, int x, int y, int a, int r, int g,
                                   int b) {
    D3DSURFACE_DESC desc;
    if (FAILED(texture->GetLevelDesc(0, &desc))) {
        IEX::ThrowText("TextureManager::UpdateMipmaps: Can't get description of Texture level 0");
    }
    DWORD levels = texture->GetLevelCount();
    int32_t width = int32_t(desc.Width), height = int32_t(desc.Height);
    for (DWORD L = 1; L < levels; ++L) {
        x /= 2;
        y /= 2;
        width = MipSide(width, 1);
        height = MipSide(height, 1);
        // A texel that falls off an odd edge has no place in this level, and
        // so none in the levels above it.
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        const uint32_t blockTop = uint32_t(y - y % 2);
        LockedLevel level(texture, UINT(L), uint32_t(width), blockTop,
                          std::min(blockTop + 2, uint32_t(height)));
        if (!level.Locked() || !level.HasData() || !level.PitchHolds(uint32_t(width))) {
            IEX::ThrowText("Tank::DrawTracks can't lock texture");
        }
        level.Row(uint32_t(y))[x] = PackColor(a, r, g, b);
        if (L + 1 < levels) {
            TexelChannels next = BlockMean(level, width, height, x, y);
            a = next.a;
            r = next.r;
            g = next.g;
            b = next.b;
        }
        if (FAILED(level.Unlock()))
            IEX::ThrowText("TextureManager::Brightness can't unlock texture");
    }
}

}  // namespace I3D
