// The mip chain of a texture, built on the CPU from level 0.
#include <algorithm>

#include "engine/resources/mip_levels.h"
#include "engine/resources/texture_level.h"
#include "engine/resources/texture_manager.h"

namespace I3D {

namespace {

using TMException = TextureManager::TextureManagerException;

TexelImage ReadLevelZero(IDirect3DTexture8* texture) {
    D3DSURFACE_DESC desc;
    if (FAILED(texture->GetLevelDesc(0, &desc))) {
        throw TMException("CreateMipMaps: Can't get description of Texture level 0");
    }
    LockedLevel level(texture, 0);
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
    int32_t width = std::min(image.width, int32_t(desc.Width));
    int32_t height = std::min(image.height, int32_t(desc.Height));
    for (int32_t y = 0; y < height; ++y) {
        std::copy_n(image.texels.data() + size_t(y) * size_t(image.width), width,
                    level.Row(uint32_t(y)));
    }
    if (FAILED(level.Unlock()))
        throw TMException("CreateMipMaps: Can't unlock texture mipmap level");
}

}  // namespace

void CreateMipMaps(IDirect3DTexture8* texture, uint32_t flags) {
    TexelImage image = ReadLevelZero(texture);
    DWORD levels = texture->GetLevelCount();
    for (DWORD level = 1; level < levels; ++level) {
        image = NextMipLevel(image, int(level), flags);
        WriteLevel(texture, UINT(level), image);
    }
}

}  // namespace I3D
