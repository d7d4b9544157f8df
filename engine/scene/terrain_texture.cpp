// Terrain::GetTexture: the device side of painting a patch. The image is
// painted in memory (terrain_painter.cpp) and copied into the new texture
// once; every texture locked here is unlocked on every path.

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/exceptions.h"
#include "engine/core/step_guard.h"
#include "engine/resources/texture_manager.h"
#include "engine/scene/terrain.h"
#include "engine/scene/terrain_painter.h"

namespace I3D {

namespace {

// Level 0 of a texture, locked for as long as the object lives.
class LockedLevel {
  public:
    LockedLevel() = default;
    LockedLevel(const LockedLevel&) = delete;
    LockedLevel& operator=(const LockedLevel&) = delete;
    ~LockedLevel() {
        // Skipped after a successful or failed Unlock, which clears texture_, so a level is
        // unlocked once only.
        if (texture_) texture_->UnlockRect(0);
    }

    bool Lock(IDirect3DTexture8* texture) {
        D3DLOCKED_RECT rect;
        if (FAILED(texture->LockRect(0, &rect, nullptr, 0)) || !rect.pBits) return false;
        // Set only after the lock has succeeded, so the destructor leaves a texture alone whose
        // lock failed.
        texture_ = texture;
        bits_ = static_cast<uint32_t*>(rect.pBits);
        // Direct3D gives the pitch in bytes; dividing by the 4 bytes of a texel lets callers step
        // through Bits in texels, so 1024 bytes become 256.
        pitch_ = rect.Pitch / 4;
        return true;
    }
    // False when the unlock fails; the level counts as unlocked either way.
    bool Unlock() {
        // Forgotten before the call, so the destructor doesn't try again when the unlock fails.
        // With nothing locked the result is true.
        IDirect3DTexture8* texture = texture_;
        texture_ = nullptr;
        return !texture || SUCCEEDED(texture->UnlockRect(0));
    }
    uint32_t* Bits() const { return bits_; }
    int Pitch() const { return pitch_; }

  private:
    IDirect3DTexture8* texture_ = nullptr;
    uint32_t* bits_ = nullptr;
    int pitch_ = 0;
};

// Releases the new texture unless it is handed to the caller.
struct PendingTexture {
    IDirect3DTexture8* texture = nullptr;
    ~PendingTexture() {
        if (texture) texture->Release();
    }
    IDirect3DTexture8* Hand() {
        // Clearing the member passes the reference to the caller, who then has to release it.
        IDirect3DTexture8* t = texture;
        texture = nullptr;
        return t;
    }
};

}  // namespace

IDirect3DTexture8* Terrain::GetTexture(const RenderContext& context, float minX, float minZ,
                                       float maxX, float maxZ) const {
    return IEX::Stepped("Terrain::GetTexture#%i", [&](int& step) {
        step = 1;
        // Declared before the locks, so it is destroyed after them: when something below throws,
        // the level is unlocked first and the texture released last.
        PendingTexture result;
        IDirect3DDevice8* device = context.device;
        if (!device ||
            FAILED(device->CreateTexture(kPatchTextureSize, kPatchTextureSize, 0, 0,
                                         D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &result.texture)) ||
            !result.texture)
            throw IEX::TextException("Terrain::GetTexture: Couldn't create texture");
        step = 2;
        LockedLevel target;
        if (!target.Lock(result.texture))
            throw IEX::TextException("Terrain::GetTexture can't lock texture 1");
        std::vector<uint32_t> image;

        step = 3;
        IDirect3DTexture8* sources[kGroundTextureCount];
        for (int i = 0; i < kGroundTextureCount; ++i)
            sources[i] = TextureManager::GetTexture(context, kGroundTextureNames[i], nullptr, 0);
        step = 4;
        // A throw halfway through the loop below unlocks just the levels locked so far.
        LockedLevel locked[kGroundTextureCount];
        GroundImage grounds[kGroundTextureCount];
        for (int i = 0; i < kGroundTextureCount; ++i) {
            D3DSURFACE_DESC desc;
            if (!sources[i] || FAILED(sources[i]->GetLevelDesc(0, &desc)) || desc.Width == 0 ||
                desc.Height == 0)
                throw IEX::TextException(
                    "Terrain::GetTexture: Can't get description of Texture level 0");
            if (!locked[i].Lock(sources[i]))
                throw IEX::TextException("Terrain::GetTexture can't lock texture 2");
            // The ground image only borrows the locked texels, so the locks must last until
            // painting is over.
            grounds[i] =
                GroundImage{locked[i].Bits(), int(desc.Width), int(desc.Height), locked[i].Pitch()};
        }

        step = 6;
        uint32_t randomState = 0;
        // On success the image is already painted, and seeding the shared generator with the
        // returned state replaces the seeding and drawing that painting here would have done to
        // it. Otherwise the patch is painted now, with step passed on so that it follows the
        // painter's progress.
        if (paintAhead_.Take(*this, grounds, PatchRect{minX, minZ, maxX, maxZ}, image,
                             randomState)) {
            SharedRandom().Seed(randomState);
        } else {
            image.assign(size_t(kPatchTextureSize) * kPatchTextureSize, 0);
            PaintTerrainPatch(*this, grounds, minX, minZ, maxX, maxZ, image.data(), &step);
        }

        step = 24;
        // Copied row by row because the texture's rows may be further apart than they are long:
        // with a pitch of 300 texels, row 2 starts at texel 600.
        for (int row = 0; row < kPatchTextureSize; ++row)
            std::copy_n(&image[size_t(row) * kPatchTextureSize], kPatchTextureSize,
                        target.Bits() + size_t(row) * target.Pitch());
        bool unlocked = true;
        // Unlock stands left of the && so that it runs for each level even after an earlier one
        // has failed.
        for (LockedLevel& level : locked) unlocked = level.Unlock() && unlocked;
        unlocked = target.Unlock() && unlocked;
        if (!unlocked) throw IEX::TextException("Terrain::GetTexture can't unlock texture");
        step = 25;
        // The copy filled level 0 only; the texture was created with 0 levels, which asks Direct3D
        // for the full chain.
        CreateMipMaps(result.texture, 0);
        return result.Hand();
    });
}

void Terrain::PlanPatchTextures(std::vector<PatchRect> rects) const {
    // GetTexture asks this same paintAhead_ for a patch before painting it itself.
    paintAhead_.Plan(std::move(rects));
}

}  // namespace I3D
