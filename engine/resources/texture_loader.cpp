// The uncached bitmap loader of the texture manager.
#include <cstring>
#include <string>

#include "engine/core/exceptions.h"
#include "engine/core/text_format.h"
#include "engine/resources/bitmap.h"
#include "engine/resources/texel_decoder.h"
#include "engine/resources/texture_level.h"
#include "engine/resources/texture_manager.h"

namespace I3D {

namespace {

// Shared by every load; consulted only when the caller names no alpha bitmap.
bool g_deriveAlphaNames = true;

using TMException = TextureManager::TextureManagerException;

// Releases a new texture on every way out unless it was handed on.
class NewTexture {
  public:
    NewTexture() = default;
    ~NewTexture() {
        if (texture_) texture_->Release();
    }
    NewTexture(const NewTexture&) = delete;
    NewTexture& operator=(const NewTexture&) = delete;

    // The address CreateTexture stores into. Meant for an empty holder: a texture already held
    // would be overwritten without being released.
    IDirect3DTexture8** Out() { return &texture_; }
    IDirect3DTexture8* Get() const { return texture_; }
    // Clearing the member keeps the destructor from releasing the texture, so its reference passes
    // to the caller.
    IDirect3DTexture8* HandOver() {
        IDirect3DTexture8* t = texture_;
        texture_ = nullptr;
        return t;
    }

  private:
    IDirect3DTexture8* texture_ = nullptr;
};

// The first ".bmp" must be the last four characters (lower case only).
bool HasBitmapExtension(const char* path) {
    const char* found = std::strstr(path, ".bmp");
    // With "a.bmp.bmp" the first match is at 1 but the length less 4 is 5, so the name is refused.
    // A path without a match stops at the null test.
    return found && found == path + std::strlen(path) - 4;
}

[[noreturn]] void ThrowUnsupported(const char* path) {
    IEX::ThrowText("TextureManager::Load: Unsupported file format: %s", path);
}

// Returns only when the bitmap was read; both failures leave by exception, each with its own text.
void ReadColourBitmap(const char* path, Bitmap& bitmap) {
    switch (Bitmap::Read(path, bitmap)) {
        case BitmapStatus::Ok:
            return;
        case BitmapStatus::CannotOpen:
            IEX::ThrowText("TextureManager::Load: Couldn't open texture file: %s", path);
        case BitmapStatus::Malformed:
            ThrowUnsupported(path);
    }
}

// The name probed when no alpha bitmap is given: the path up to its first
// "." followed by "_alpha.bmp".
std::string DerivedAlphaName(const char* path) {
    // "wall.bmp" becomes "wall_alpha.bmp". Without a "." find gives npos and substr keeps the
    // whole name.
    std::string name(path);
    return name.substr(0, name.find('.')) + "_alpha.bmp";
}

// Reads the alpha bitmap if there is one; false when there is none.
bool ReadAlphaBitmap(const char* path, const char* alphaPath, const Bitmap& colour, Bitmap& alpha) {
    bool explicitName = alphaPath && *alphaPath;
    if (!explicitName && !g_deriveAlphaNames) return false;
    std::string name = explicitName ? alphaPath : DerivedAlphaName(path);
    switch (Bitmap::Read(name, alpha)) {
        case BitmapStatus::CannotOpen:
            // A derived name is only a guess, so its absence means the texture has no alpha
            // bitmap. A derived file that exists but is malformed still raises an error.
            if (!explicitName) return false;
            IEX::ThrowText("TextureManager::Load: Couldn't open alpha texture file: %s",
                           name.c_str());
        case BitmapStatus::Malformed:
            ThrowUnsupported(name.c_str());
        case BitmapStatus::Ok:
            break;
    }
    // DecodeTexels reads the alpha bitmap at the colour bitmap's coordinates, so a smaller one
    // would be read outside its pixels.
    if (alpha.Width() != colour.Width() || alpha.Height() != colour.Height() ||
        !alpha.HasPixelRows()) {
        IEX::ThrowText("TextureManager::Load: Alpha map has different height/width/bpp: %s",
                       name.c_str());
    }
    return true;
}

void CopyIntoLevel(const TexelImage& image, const LockedLevel& level) {
    for (int32_t y = 0; y < image.height; ++y) {
        // Rows are copied one at a time because the level's pitch may exceed width * 4 bytes,
        // while the image's rows are packed without gaps.
        std::memcpy(level.Row(uint32_t(y)), &image.texels[size_t(y) * size_t(image.width)],
                    size_t(image.width) * 4);
    }
}

}  // namespace

void TextureManager::DeriveAlphaNames(bool derive) {
    g_deriveAlphaNames = derive;
}

// The bitmaps are read before the texture is created, so a bad file costs no device memory. The
// returned texture carries a reference the caller must release; every exception after creation
// releases it through NewTexture.
IDirect3DTexture8* TextureManager::Load(IDirect3DDevice8* device, const char* path,
                                        const char* alphaPath, uint32_t flags) {
    // A null path becomes an empty one, which has no extension and is reported as an unsupported
    // format.
    if (!path) path = "";
    if (!HasBitmapExtension(path)) ThrowUnsupported(path);
    Bitmap colour;
    ReadColourBitmap(path, colour);
    Bitmap alpha;
    bool hasAlpha = ReadAlphaBitmap(path, alphaPath, colour, alpha);

    NewTexture texture;
    if (device) {
        // A level count of 0 asks for the full mip chain down to 1 x 1. Success is judged by the
        // pointer below, which also covers a null device.
        device->CreateTexture(UINT(colour.Width()), UINT(colour.Height()), 0, 0, D3DFMT_A8R8G8B8,
                              D3DPOOL_MANAGED, texture.Out());
    }
    if (!texture.Get()) {
        throw TMException(
            Format("TextureLoader::Load(\"%s\") D3DDevice->CreateTexture returned "
                   "NULL. Wrong file format or not enough graphics memory? "
                   "Width:%d, Height:%d",
                   path, colour.Width(), colour.Height()));
    }
    {
        // This scope ends the lock on level 0 before CreateMipMaps runs. On an exception level is
        // destroyed before texture, so the unlock comes before the release.
        LockedLevel level(texture.Get(), 0);
        if (!level.Locked() || !level.PitchHolds(uint32_t(colour.Width()))) {
            throw TMException(Format("TextureLoader::Load(\"%s\") can't lock texture", path));
        }
        if (!level.HasData()) {
            throw TMException("TextureManager::Load: texture lock returned nullpointer");
        }
        // DecodeTexels needs pixel rows, so this check has to precede it.
        if (!colour.HasPixelRows()) {
            throw TMException(Format("TextureLoader::Load(\"%s\") invalid bitrate: %d", path,
                                     int(colour.Depth())));
        }
        TexelImage image;
        if (!DecodeTexels(colour, hasAlpha ? &alpha : nullptr, flags, image)) {
            ThrowUnsupported(path);
        }
        // Bleeding works on the CPU image and must precede the copy, or level 0 would keep the key
        // colours.
        if (flags & AlphaCCBilinearOptimize) BleedIntoTransparent(image);
        CopyIntoLevel(image, level);
        if (FAILED(level.Unlock())) {
            throw TMException(Format("TextureLoader::Load(\"%s\") can't unlock texture", path));
        }
    }
    CreateMipMaps(texture.Get(), flags);
    return texture.HandOver();
}

}  // namespace I3D
