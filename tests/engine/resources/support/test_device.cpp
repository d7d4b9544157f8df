#include "engine/resources/support/test_device.h"

#include <gtest/gtest.h>

#include "engine/platform/d3d8_backend.h"
#include "engine/platform/win_window.h"

namespace KorvexTest {

namespace {

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

constexpr const char* kClass = "ResourcesTestWindow";

}  // namespace

TestDevice::TestDevice() {
    I3D::UseHeadlessPlatform();
    WNDCLASSA c;
    c.lpfnWndProc = Procedure;
    c.lpszClassName = kClass;
    RegisterClassA(&c);
    window_ = CreateWindowExA(0, kClass, "resources", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr,
                              nullptr, nullptr, nullptr);
    d3d_ = I3D::CreateHeadlessDirect3D();
    D3DPRESENT_PARAMETERS params;
    params.Windowed = TRUE;
    params.hDeviceWindow = window_;
    if (d3d_) {
        d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device_);
    }
    EXPECT_NE(device_, nullptr);
    context_.device = device_;
}

TestDevice::~TestDevice() {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    if (window_) DestroyWindow(window_);
    UnregisterClassA(kClass, nullptr);
}

uint32_t TexelAt(IDirect3DTexture8* texture, UINT level, UINT x, UINT y) {
    D3DLOCKED_RECT rect;
    if (FAILED(texture->LockRect(level, &rect, nullptr, 0))) {
        ADD_FAILURE() << "lock of level " << level;
        return 0xDEADBEEF;
    }
    uint32_t texel = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rect.pBits) +
                                                       size_t(y) * size_t(rect.Pitch))[x];
    texture->UnlockRect(level);
    return texel;
}

void LevelSize(IDirect3DTexture8* texture, UINT level, UINT& width, UINT& height) {
    D3DSURFACE_DESC desc;
    EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    width = desc.Width;
    height = desc.Height;
}

}  // namespace KorvexTest
