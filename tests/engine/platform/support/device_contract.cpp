// The Direct3D layer's contract, the same on both backends: modes, device
// creation, resources, state, checked draws and injected faults. Each test
// program instantiates it with its backend (the headless one in the unit
// tests, the gl one in the display tests).

#include "engine/platform/support/device_contract.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/d3d_faults.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/platform/window/win_window.h"

// Stands outside the unnamed namespace and so has external linkage, unlike the tests below. It
// handles nothing itself: the default procedure answers each message.
LRESULT DeviceContractProcedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

namespace {

TEST_P(DeviceContract, OffersTheLowResolutionModeAndTheDesktop) {
    bool found = false;
    for (UINT i = 0; i < d3d->GetAdapterModeCount(0); ++i) {
        D3DDISPLAYMODE m;
        ASSERT_EQ(d3d->EnumAdapterModes(0, i, &m), D3D_OK);
        // The result is gathered over the whole list, so the mode may stand anywhere in it, but
        // size and format must match in the same entry.
        found |= m.Width == 640 && m.Height == 480 && m.Format == D3DFMT_R5G6B5;
    }
    EXPECT_TRUE(found);
    D3DDISPLAYMODE desktop;
    EXPECT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    // Only adapter 0 has modes; an index past it gives an empty list.
    EXPECT_EQ(d3d->GetAdapterModeCount(1), 0u);
}

TEST_P(DeviceContract, BackBufferTakesTheClientSizeWhenLeftZero) {
    IDirect3DSurface8* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(&target), D3D_OK);
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 320u);
    EXPECT_EQ(desc.Height, 200u);
    // GetRenderTarget handed out a reference of its own, which has to be given back.
    target->Release();
}

TEST_P(DeviceContract, FullChainOfANonSquareTextureEndsAtOneByOne) {
    IDirect3DTexture8* t = nullptr;
    // A level count of 0 asks for the full chain. Each side is halved and rounded down but never
    // falls below 1, so 5 goes 2, 1, 1, 1 while 20 goes 10, 5, 2, 1.
    ASSERT_EQ(device->CreateTexture(20, 5, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    ASSERT_EQ(t->GetLevelCount(), 5u);  // 20x5, 10x2, 5x1, 2x1, 1x1
    const UINT sizes[5][2] = {{20, 5}, {10, 2}, {5, 1}, {2, 1}, {1, 1}};
    for (UINT l = 0; l < 5; ++l) {
        D3DSURFACE_DESC d;
        ASSERT_EQ(t->GetLevelDesc(l, &d), D3D_OK);
        EXPECT_EQ(d.Width, sizes[l][0]);
        EXPECT_EQ(d.Height, sizes[l][1]);
    }
    D3DSURFACE_DESC d;
    // Levels run from 0 to 4, so 5 is the first index out of range.
    EXPECT_EQ(t->GetLevelDesc(5, &d), D3DERR_INVALIDCALL);
    t->Release();
}

TEST_P(DeviceContract, LockGivesTightRowsAndRefusesASecondLock) {
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(device->CreateTexture(3, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT r;
    ASSERT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
    // Three pixels of 4 bytes make 12, with no padding at the end of a row.
    EXPECT_EQ(r.Pitch, 12);
    // Row 1, column 2 is pixel 1 * 3 + 2 = 5, the last of the six; the copy is checked at the same
    // index further down.
    static_cast<uint32_t*>(r.pBits)[1 * 3 + 2] = 0x11223344;
    D3DLOCKED_RECT again;
    EXPECT_EQ(t->LockRect(0, &again, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
    // The texture was made with one level, so level 1 does not exist and fails even though nothing
    // is locked.
    EXPECT_EQ(t->LockRect(1, &again, nullptr, 0), D3DERR_INVALIDCALL);

    IDirect3DTexture8* copy = nullptr;
    ASSERT_EQ(device->CreateTexture(3, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &copy), D3D_OK);
    IDirect3DSurface8 *from = nullptr, *to = nullptr;
    t->GetSurfaceLevel(0, &from);
    copy->GetSurfaceLevel(0, &to);
    // With no rectangles and no target points, the whole surface is copied.
    EXPECT_EQ(device->CopyRects(from, nullptr, 0, to, nullptr), D3D_OK);
    ASSERT_EQ(copy->LockRect(0, &r, nullptr, 0), D3D_OK);
    EXPECT_EQ(static_cast<uint32_t*>(r.pBits)[5], 0x11223344u);
    copy->UnlockRect(0);
    from->Release();
    to->Release();
    copy->Release();
    t->Release();
}

TEST_P(DeviceContract, RefusesTexturesAndBuffersItCannotMake) {
    // Starts as a non-null value, so that finding null afterwards proves the failed call cleared
    // the pointer.
    IDirect3DTexture8* t = reinterpret_cast<IDirect3DTexture8*>(1);
    EXPECT_EQ(device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(device->CreateTexture(1 << 20, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t),
              D3DERR_INVALIDCALL);
    IDirect3DVertexBuffer8* vb = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(0, 0, 0x112, D3DPOOL_MANAGED, &vb), D3DERR_INVALIDCALL);
    IDirect3DIndexBuffer8* ib = nullptr;
    // The length of 6 bytes would do; the refusal is for a colour format where an index format is
    // needed.
    EXPECT_EQ(device->CreateIndexBuffer(6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib),
              D3DERR_INVALIDCALL);
}

// A resource is live until its last reference goes, wherever that is held:
// a stage, a stream, a surface of a texture level, or the device's release.
TEST_P(DeviceContract, LiveCountsFollowTheLastReference) {
    // The counts are compared with this starting point, so resources that are alive already don't
    // disturb the test.
    const I3D::LiveResources before = I3D::LiveResourceCounts();
    IDirect3DTexture8* t = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    ASSERT_EQ(device->CreateVertexBuffer(96, 0, 0x112, D3DPOOL_MANAGED, &vb), D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    IDirect3DTexture8* refused = nullptr;
    // A refused texture must not be counted, so it is left out of the expected numbers below.
    device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &refused);
    I3D::LiveResources made = before;
    ++made.textures, ++made.vertexBuffers, ++made.indexBuffers;
    EXPECT_EQ(I3D::LiveResourceCounts(), made);

    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(1, &level), D3D_OK);
    device->SetStreamSource(0, vb, 24);
    device->SetIndices(ib, 0);
    t->Release();
    vb->Release();
    ib->Release();
    // The test's own references are gone, yet nothing is freed: the level surface keeps the
    // texture, and the device keeps both buffers.
    EXPECT_EQ(I3D::LiveResourceCounts(), made);
    level->Release();
    device->Release();  // lets go of the stream and the indices
    // The test gave up the fixture's reference, so the pointer is cleared and not left pointing at
    // a released device.
    device = nullptr;
    EXPECT_EQ(I3D::LiveResourceCounts(), before);
}

TEST_P(DeviceContract, BoundTextureOutlivesItsOwnersRelease) {
    IDirect3DTexture8* t = nullptr;
    device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
    device->SetTexture(0, t);
    EXPECT_EQ(t->Release(), 1u);  // the stage still holds it
    IDirect3DBaseTexture8* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, t);
    // GetTexture added a reference, and without this release the texture would outlive its
    // unbinding.
    bound->Release();
    device->SetTexture(0, nullptr);  // frees it
}

TEST_P(DeviceContract, DrawsOnlyInsideTheirBuffers) {
    IDirect3DVertexBuffer8* vb = Quad();
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(
        device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
        D3D_OK);
    BYTE* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    // Two triangles that share the edge between vertices 1 and 2. Six 16-bit indices fill the 12
    // bytes exactly.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, indices, sizeof indices);
    ib->Unlock();
    device->SetVertexShader(0x112);
    device->SetStreamSource(0, vb, 32);
    device->SetIndices(ib, 0);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 96);
    // The log exists only where record is set. It is emptied so that the draw below is the first
    // entry.
    if (record) record->ClearLog();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    if (record) {
        ASSERT_EQ(record->draws.size(), 1u);
        const I3D::HeadlessDraw& d = record->draws[0];
        EXPECT_TRUE(d.indexed);
        EXPECT_EQ(d.primitiveCount, 2u);
        EXPECT_EQ(d.state.RenderState(D3DRS_ALPHAREF), 96u);
        // The test never set this state, so the recorded draw holds the defaults as well as what
        // was changed.
        EXPECT_EQ(d.state.RenderState(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
        EXPECT_EQ(d.stream, vb);
    }

    // Vertices beyond the buffer (base 1 + index 3 = vertex 4 of 4) are refused.
    device->SetIndices(ib, 1);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    // One triangle from index 4 needs indices 4 to 6, but the buffer ends at 5.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 4, 1), D3DERR_INVALIDCALL);
    // Starting at vertex 2 the triangle needs vertices 2, 3 and 4, one too many; starting at 1, as
    // in the next call, it ends at 3 and fits.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3D_OK);
    if (record) {
        // Just the two accepted draws are in the log; the three refused ones left no entry.
        EXPECT_EQ(record->draws.size(), 2u);
    }
    vb->Release();
    ib->Release();
}

TEST_P(DeviceContract, MultiplyTransformPutsTheGivenMatrixOnTheLeft) {
    D3DMATRIX a = D3DMATRIX::Translation(1, 2, 3), b = D3DMATRIX::Scaling(2, 2, 2);
    device->SetTransform(D3DTS_PROJECTION, &a);
    device->MultiplyTransform(D3DTS_PROJECTION, &b);
    D3DMATRIX out;
    device->GetTransform(D3DTS_PROJECTION, &out);
    // The order shows in the translation: b * a keeps it at (1, 2, 3), while a * b would scale it
    // to (2, 4, 6).
    EXPECT_TRUE(out == b * a);
}

TEST_P(DeviceContract, ResetRestoresDefaultsAndKeepsResources) {
    IDirect3DVertexBuffer8* vb = Quad();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetStreamSource(0, vb, 32);
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    DWORD lighting = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    // Lighting is on by default, so the FALSE set before the reset must be gone.
    EXPECT_EQ(lighting, DWORD(TRUE));
    BYTE* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    vb->Unlock();
    // Zero means that the test held the last reference; a stream still bound would have left 1.
    EXPECT_EQ(vb->Release(), 0u);  // the reset unbound it
}

TEST_P(DeviceContract, EveryNewDeviceHasANewGenerationAndAResetKeepsIt) {
    const uint64_t first = device->GetGeneration();
    EXPECT_NE(first, 0u);
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->GetGeneration(), first);
    // A new device, even one made where the released one stood.
    device->Release();
    device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &params, &device),
              D3D_OK);
    // The new device may get the old one's address, so comparing pointers could not tell them
    // apart; the growing number can.
    EXPECT_GT(device->GetGeneration(), first);
}

TEST_P(DeviceContract, NestedSceneIsRefused) {
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    // The refused BeginScene did not open a second level, so a single EndScene closes the scene
    // and the next one has nothing to end.
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
}

TEST_P(DeviceContract, InjectedFaultsShowThroughEveryCall) {
    auto& faults = I3D::D3DTestFaults();
    // This fault is used up by calls: the first Present reports the loss and the second succeeds.
    faults.presentsLost = 1;
    faults.resetResults = {D3DERR_INVALIDCALL};
    // The listed results are handed out in order, one for each call, and once the list is empty
    // the call succeeds again.
    faults.cooperativeLevels = {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

    // Refuses devices with this behaviour flag for as long as it is set, so the software device
    // below can still be made.
    faults.failingBehaviours = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    IDirect3DDevice8* second = nullptr;
    EXPECT_NE(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &params, &second),
              D3D_OK);
    EXPECT_EQ(second, nullptr);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                &params, &second),
              D3D_OK);
    if (record) {
        EXPECT_EQ(I3D::HeadlessBehaviourOf(second), D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    }
    second->Release();

    faults.createReturnsNull = true;
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
    // Switched off again before the next Direct3DCreate8, which has to return an object for the
    // remaining checks.
    faults.createReturnsNull = false;
    faults.withoutLowResolutionMode = true;
    faults.displayModeFails = true;
    IDirect3D8* other = Direct3DCreate8(D3D_SDK_VERSION);
    for (UINT i = 0; i < other->GetAdapterModeCount(0); ++i) {
        D3DDISPLAYMODE m;
        other->EnumAdapterModes(0, i, &m);
        EXPECT_FALSE(m.Width == 640 && m.Height == 480 && m.Format == D3DFMT_R5G6B5);
    }
    D3DDISPLAYMODE desktop;
    // Any failure code will do here; only the fact that the call fails is part of the contract.
    EXPECT_TRUE(FAILED(other->GetAdapterDisplayMode(0, &desktop)));
    other->Release();
}

TEST_P(DeviceContract, ResourcesOutliveTheDevice) {
    IDirect3DTexture8* t = nullptr;
    device->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
    device->SetTexture(0, t);
    device->Release();
    device = nullptr;
    D3DLOCKED_RECT r;
    // Level 2 is the last of a 4x4 chain (4, 2, 1), so even the smallest level can still be locked
    // without the device.
    EXPECT_EQ(t->LockRect(2, &r, nullptr, 0), D3D_OK);
    t->UnlockRect(2);
    // Zero shows that the released device had let go of its stage, leaving the test with the only
    // reference.
    EXPECT_EQ(t->Release(), 0u);
}

}  // namespace
