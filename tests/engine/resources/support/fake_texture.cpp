/*
 * Keeps a mip chain in plain memory and answers the texture calls from it, with failures chosen
 * per level through public fields. The constructor builds the levels, Texel reaches their contents
 * without a lock, and LockRect and UnlockRect track a locked flag per level, so a second lock or a
 * stray unlock is refused.
 */
#include "engine/resources/support/fake_texture.h"

namespace KorvexTest {

FakeTexture::FakeTexture(UINT width, UINT height, UINT levels) {
    for (UINT L = 0; L < levels; ++L) {
        Level level;
        level.width = width;
        level.height = height;
        level.texels.assign(size_t(width + kPadTexels) * height, 0);
        levels_.push_back(level);
        // Halves down to 1: a 4 x 2 texture gets levels 4 x 2, 2 x 1 and 1 x 1.
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
}

uint32_t& FakeTexture::Texel(UINT level, UINT x, UINT y) {
    Level& l = levels_[level];
    return l.texels[size_t(y) * (l.width + kPadTexels) + x];
}

HRESULT FakeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levels_.size() || level == failDescAt) return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_A8R8G8B8;
    desc->Type = D3DRTYPE_TEXTURE;
    desc->Width = levels_[level].width;
    desc->Height = levels_[level].height;
    return D3D_OK;
}

HRESULT FakeTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    if (level >= levels_.size() || level == failLockAt || levels_[level].locked) {
        return D3DERR_INVALIDCALL;
    }
    ++locks;
    levels_[level].locked = true;
    locked->Pitch = INT(levels_[level].width + kPadTexels) * 4;
    // A rectangle's lock starts at its first texel, as a device's does.
    size_t offset =
        rect ? size_t(rect->top) * (levels_[level].width + kPadTexels) + size_t(rect->left) : 0;
    // The null pointer comes with a successful result, so the caller still has to unlock.
    locked->pBits = level == nullBitsAt ? nullptr : levels_[level].texels.data() + offset;
    return D3D_OK;
}

HRESULT FakeTexture::UnlockRect(UINT level) {
    if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
    // Cleared before the failure is reported, so a failed unlock leaves nothing locked.
    levels_[level].locked = false;
    return level == failUnlockAt ? D3DERR_INVALIDCALL : D3D_OK;
}

}  // namespace KorvexTest
