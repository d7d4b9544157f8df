// The mip chain of a texture, built on the CPU from level 0.
#include <algorithm>

#include "engine/resources/mip_levels.h"
#include "engine/resources/texture_level.h"
#include "engine/resources/texture_manager.h"

namespace I3D {

namespace {

using TMException = TextureManager::TextureManagerException;

// Copies level 0 row by row into a packed image, because the rows of a locked level can lie
// further apart than their width. The lock ends here, before any other level is written.
TexelImage ReadLevelZero(IDirect3DTexture8* texture) {
    D3DSURFACE_DESC desc;
    if (FAILED(texture->GetLevelDesc(0, &desc))) {
        throw TMException("CreateMipMaps: Can't get description of Texture level 0");
    }
    LockedLevel level(texture, 0);
    // A pitch too small for a row is refused like a failed lock, since the copy below reads a full
    // width from each row.
    if (!level.Locked() || !level.PitchHolds(desc.Width)) {
        throw TMException("CreateMipMaps: Can't lock Texture");
    }
    if (!level.HasData()) throw TMException("CreateMipMaps: Texture lock returned nullpointer");
    TexelImage image(int32_t(desc.Width), int32_t(desc.Height));
    for (int32_t y = 0; y < image.height; ++y) {
        std::copy_n(level.Row(uint32_t(y)), image.width, &image.At(0, y));
    }
    if (FAILED(level.Unlock())) throw TMException("CreateMipMaps: Can't unlock Texture");
    return image;
}

void WriteLevel(IDirect3DTexture8* texture, UINT levelIndex, const TexelImage& image) {
    D3DSURFACE_DESC desc;
    if (FAILED(texture->GetLevelDesc(levelIndex, &desc))) {
        throw TMException("CreateMipMaps: Can't lock texture mipmap level");
    }
    LockedLevel level(texture, levelIndex);
    if (!level.Locked() || !level.PitchHolds(desc.Width)) {
        throw TMException("CreateMipMaps: Can't lock texture mipmap level");
    }
    if (!level.HasData()) {
        throw TMException("CreateMipMaps: Textureture mipmap level lock returned nullpointer");
    }
    // Only the part common to the image and the level is copied, so a difference in size overruns
    // neither of them.
    int32_t width = std::min(image.width, int32_t(desc.Width));
    int32_t height = std::min(image.height, int32_t(desc.Height));
    for (int32_t y = 0; y < height; ++y) {
        // Source rows lie image.width texels apart even when fewer are copied, so the offset must
        // not use the clamped width.
        std::copy_n(image.texels.data() + size_t(y) * size_t(image.width), width,
                    level.Row(uint32_t(y)));
    }
    if (FAILED(level.Unlock()))
        throw TMException("CreateMipMaps: Can't unlock texture mipmap level");
}

}  // namespace

// Works up the chain in place: each level is computed from the one just refreshed, so the order of
// levels matters.
void RefreshMipMaps(IDirect3DTexture8* texture, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    D3DSURFACE_DESC desc;
    if (FAILED(texture->GetLevelDesc(0, &desc))) {
        throw TMException("CreateMipMaps: Can't get description of Texture level 0");
    }
    int32_t width = int32_t(desc.Width), height = int32_t(desc.Height);
    // A rectangle wholly outside ends up empty and the loop never runs: with width 256, x0 = 300
    // stays while x1 becomes 255.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width - 1);
    y1 = std::min(y1, height - 1);
    DWORD levels = texture->GetLevelCount();
    for (DWORD level = 1; level < levels && x0 <= x1 && y0 <= y1; ++level) {
        LockedLevel above(texture, UINT(level - 1));
        LockedLevel here(texture, UINT(level));
        if (!above.Locked() || !above.HasData() || !above.PitchHolds(uint32_t(width)) ||
            !here.Locked() || !here.HasData()) {
            throw TMException("CreateMipMaps: Can't lock texture mipmap level");
        }
        int32_t nextWidth = MipSide(width, 1), nextHeight = MipSide(height, 1);
        if (!here.PitchHolds(uint32_t(nextWidth)))
            throw TMException("CreateMipMaps: Can't lock texture mipmap level");
        // Texel x is built from texels 2x and 2x + 1 of the finer level, so halving both inclusive
        // bounds covers every texel affected. Columns 5..8 of level 0 become 2..4, then 1..2, then
        // 0..1.
        x0 /= 2, y0 /= 2;
        x1 = std::min(x1 / 2, nextWidth - 1);
        y1 = std::min(y1 / 2, nextHeight - 1);
        const size_t pitch = above.PitchTexels();
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                here.Row(uint32_t(y))[x] =
                    MipTexel(above.Row(0), pitch, width, height, 2 * x, 2 * y, int(level), 0);
        if (FAILED(here.Unlock()) || FAILED(above.Unlock()))
            throw TMException("CreateMipMaps: Can't unlock texture mipmap level");
        // The level just written is the next round's source, so the size must move on with it.
        width = nextWidth;
        height = nextHeight;
    }
}

// Each level is computed from the previous image in memory, so only level 0 is read back from the
// texture. A failure part way leaves the earlier levels rebuilt and the later ones untouched.
void CreateMipMaps(IDirect3DTexture8* texture, uint32_t flags) {
    TexelImage image = ReadLevelZero(texture);
    DWORD levels = texture->GetLevelCount();
    for (DWORD level = 1; level < levels; ++level) {
        image = NextMipLevel(image, int(level), flags);
        WriteLevel(texture, UINT(level), image);
    }
}

}  // namespace I3D
