#pragma once
// A texture whose locks, unlocks and descriptions can be made to fail, for
// the failure paths a working device never takes. Rows are padded so that
// code assuming pitch = width * 4 reads the wrong texels.

#include <cstdint>
#include <vector>

#include "engine/platform/d3d/d3d8.h"

namespace KorvexTest {

class FakeTexture final : public IDirect3DTexture8 {
  public:
    static constexpr UINT kNone = 0xFFFFFFFFu;
    static constexpr INT kPadTexels = 3;

    FakeTexture(UINT width, UINT height, UINT levels);

    UINT failDescAt = kNone;
    UINT failLockAt = kNone;
    UINT nullBitsAt = kNone;
    UINT failUnlockAt = kNone;
    int locks = 0;

    uint32_t& Texel(UINT level, UINT x, UINT y);

    ULONG AddRef() override { return ++references_; }
    ULONG Release() override { return --references_; }
    DWORD GetLevelCount() override { return DWORD(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT*, DWORD) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT GetSurfaceLevel(UINT, IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }

  private:
    struct Level {
        UINT width, height;
        std::vector<uint32_t> texels;
        bool locked = false;
    };
    std::vector<Level> levels_;
    ULONG references_ = 1;
};

}  // namespace KorvexTest
