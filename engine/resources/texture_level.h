#pragma once
// One locked level of a texture, unlocked again on every way out of the
// scope that locked it unless Unlock was called first.

#include <cstddef>
#include <cstdint>

#include "engine/platform/d3d/d3d8.h"

namespace I3D {

class LockedLevel {
  public:
    LockedLevel(IDirect3DTexture8* texture, UINT level) : texture_(texture), level_(level) {
        result_ = texture->LockRect(level, &rect_, nullptr, 0);
        locked_ = SUCCEEDED(result_);
    }
    // Rows top to bottom (exclusive) of a level width texels wide: a device
    // then copies only those rows to its GPU. Row still counts from the
    // level's first row.
    LockedLevel(IDirect3DTexture8* texture, UINT level, uint32_t width, uint32_t top,
                uint32_t bottom)
        : texture_(texture), level_(level), top_(top) {
        const RECT rows = {0, LONG(top), LONG(width), LONG(bottom)};
        result_ = texture->LockRect(level, &rect_, &rows, 0);
        locked_ = SUCCEEDED(result_);
    }
    ~LockedLevel() {
        if (locked_) texture_->UnlockRect(level_);
    }
    LockedLevel(const LockedLevel&) = delete;
    LockedLevel& operator=(const LockedLevel&) = delete;

    bool Locked() const { return locked_; }
    bool HasData() const { return rect_.pBits != nullptr; }
    // Whether rows of `width` texels fit in the pitch the lock reported.
    bool PitchHolds(uint32_t width) const {
        return rect_.Pitch >= 0 && uint64_t(rect_.Pitch) >= uint64_t(width) * 4;
    }
    // Texels from one row to the next.
    size_t PitchTexels() const { return size_t(rect_.Pitch) / 4; }
    uint32_t* Row(uint32_t y) const {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rect_.pBits) +
                                           size_t(y - top_) * size_t(rect_.Pitch));
    }
    HRESULT Unlock() {
        locked_ = false;
        return texture_->UnlockRect(level_);
    }

  private:
    IDirect3DTexture8* texture_;
    UINT level_;
    uint32_t top_ = 0;
    D3DLOCKED_RECT rect_;
    HRESULT result_ = D3D_OK;
    bool locked_ = false;
};

}  // namespace I3D
