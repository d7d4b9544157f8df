// The device contract on the headless backend, and what only its record
// gives.

#include <cstring>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/support/device_contract.h"

INSTANTIATE_TEST_SUITE_P(Headless, DeviceContract,
                         ::testing::Values(I3D::PlatformBackend::Headless));

namespace {

using HeadlessDigests = DeviceContract;

IDirect3DTexture8* FilledTexture(IDirect3DDevice8* device, uint32_t texel) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(device->CreateTexture(2, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    for (UINT l = 0; l < t->GetLevelCount(); ++l) {
        D3DLOCKED_RECT r;
        t->LockRect(l, &r, nullptr, 0);
        D3DSURFACE_DESC d;
        t->GetLevelDesc(l, &d);
        for (UINT y = 0; y < d.Height; ++y)
            for (UINT x = 0; x < d.Width; ++x)
                static_cast<uint32_t*>(
                    static_cast<void*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch))[x] = texel;
        t->UnlockRect(l);
    }
    return t;
}

// A draw of the same texels and vertices gives the same digests whatever
// objects hold them; a texel or a fetched vertex changed gives others, a
// vertex the draw does not fetch does not.
TEST_P(HeadlessDigests, TellTheContentADrawReadNotItsObjects) {
    IDirect3DVertexBuffer8* vb = Quad();  // four vertices of 32 bytes
    device->SetVertexShader(0x112);
    device->SetStreamSource(0, vb, 32);
    IDirect3DTexture8* a = FilledTexture(device, 0xFF102030);
    IDirect3DTexture8* b = FilledTexture(device, 0xFF102030);
    IDirect3DTexture8* c = FilledTexture(device, 0xFF102031);
    auto drawWith = [&](IDirect3DTexture8* t) {
        device->SetTexture(0, t);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);  // vertices 0..2
        return record->draws.back();
    };
    const I3D::HeadlessDraw plain = drawWith(a);
    EXPECT_EQ(plain.textureDigests[0], 0u);
    EXPECT_EQ(plain.vertexDigest, 0u);

    record->digests = true;
    const I3D::HeadlessDraw first = drawWith(a);
    EXPECT_NE(first.textureDigests[0], 0u);
    EXPECT_EQ(first.textureDigests[1], 0u);  // nothing bound
    EXPECT_EQ(drawWith(b).textureDigests[0], first.textureDigests[0]);
    EXPECT_NE(drawWith(c).textureDigests[0], first.textureDigests[0]);

    BYTE* p = nullptr;
    vb->Lock(3 * 32, 32, &p, 0);
    p[0] ^= 1;  // the fourth vertex: not fetched
    vb->Unlock();
    EXPECT_EQ(drawWith(a).vertexDigest, first.vertexDigest);
    vb->Lock(0, 32, &p, 0);
    p[0] ^= 1;
    vb->Unlock();
    EXPECT_NE(drawWith(a).vertexDigest, first.vertexDigest);

    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0);
    for (IDirect3DTexture8* t : {a, b, c}) t->Release();
    vb->Release();
}

// With logging off the frame counters go on, no draw or change is kept and
// the log's memory is given back; turned on again it logs as before.
TEST_P(HeadlessDigests, LoggingOffKeepsOnlyTheCounters) {
    IDirect3DVertexBuffer8* vb = Quad();
    device->SetVertexShader(0x112);
    device->SetStreamSource(0, vb, 32);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    ASSERT_FALSE(record->draws.empty());
    ASSERT_FALSE(record->changes.empty());

    record->SetLogging(false);
    EXPECT_EQ(record->draws.capacity(), 0u);
    EXPECT_EQ(record->changes.capacity(), 0u);
    const int presents = record->presents;
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(record->draws.empty());
    EXPECT_TRUE(record->changes.empty());
    EXPECT_EQ(record->presents, presents + 1);

    record->SetLogging(true);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    EXPECT_EQ(record->draws.size(), 1u);
    EXPECT_EQ(record->changes.size(), 1u);
    EXPECT_EQ(record->draws[0].state.RenderState(D3DRS_ZENABLE), DWORD(TRUE));

    device->SetStreamSource(0, nullptr, 0);
    vb->Release();
}

INSTANTIATE_TEST_SUITE_P(Headless, HeadlessDigests,
                         ::testing::Values(I3D::PlatformBackend::Headless));

}  // namespace
