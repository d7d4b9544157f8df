#pragma once
// Bitmap textures: the process-wide cache every model, terrain, menu, font
// and cursor texture comes from, the uncached loader behind it, the mip
// chain built on the CPU, and texel edits that keep the mip levels current.
//
// Every texture is A8R8G8B8 in the managed pool, so a device reset keeps it;
// only a new device empties the cache (ReleaseAll).

#include <cstdint>
#include <string>

#include "engine/core/exceptions.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/render_context.h"
#include "engine/resources/texture_flags.h"

namespace I3D {

class TextureManager {
  public:
    using enum TextureLoadFlag;

    class TextureManagerException : public D3DException {
      public:
        explicit TextureManagerException(const char* message) : D3DException(message) {
            AddPrefix("Texture Manager: ");
        }
        explicit TextureManagerException(const std::string& message)
            : TextureManagerException(message.c_str()) {}
    };

    // The cached texture of a name (compared without regard to case), loaded
    // on the first request with the options of "Textures\Textures.ini". The
    // cache keeps the reference: callers neither add nor release one. On an
    // error nothing is cached and the error passes on unchanged.
    static IDirect3DTexture8* GetTexture(const RenderContext& context, const char* name,
                                         const char* alphaName, uint32_t flags);

    // A new texture with one reference the caller owns. The path must end in
    // lower-case ".bmp"; alphaPath (null or empty for none) must open; without
    // it "<path up to its first .>_alpha.bmp" is used when it exists. Bad
    // files raise the loader's plain texts; device failures raise
    // TextureManagerException.
    static IDirect3DTexture8* Load(IDirect3DDevice8* device, const char* path,
                                   const char* alphaPath, uint32_t flags);

    // Level 0's texel (x, y) gains amount in every channel, alpha included,
    // and the texels above it in the mip levels follow. Outside the texture
    // nothing changes.
    static void Brightness(IDirect3DTexture8* texture, int x, int y, int amount);
    // Brightness on every texel of the square x - radius .. x + radius,
    // y - radius .. y + radius.
    static void BrightnessArea(IDirect3DTexture8* texture, int x, int y, int radius, int amount);
    // Stores (a, r, g, b) above level-0 texel (x, y) in level 1, then the
    // mean of its 2 x 2 block in level 2, and so on up the chain.
    static void UpdateMipmaps(IDirect3DTexture8* texture, int x, int y, int a, int r, int g, int b);

    // Releases every cached texture and empties the cache (before a new
    // device is used).
    static void ReleaseAll();
    static int32_t CachedCount();

    // The particle-effect viewer loads textures without looking for an
    // alpha bitmap named after the image; the game leaves this on.
    static void DeriveAlphaNames(bool derive);
};

// Rebuilds levels 1 and up of a texture from level 0 (see mip_levels.h for
// the rules the flags select). Failures raise TextureManagerException.
void CreateMipMaps(IDirect3DTexture8* texture, uint32_t flags);
// CreateMipMaps with flags 0 for a texture whose levels 1 and up were built
// from its level 0 before the texels x0..x1, y0..y1 (inclusive) of level 0
// changed: only the texels above that rectangle are built again, to the
// values the whole rebuild gives them.
void RefreshMipMaps(IDirect3DTexture8* texture, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

}  // namespace I3D
