/*
 * Gives each parameterised test a shown window with a Direct3D device on it, and takes both down
 * afterwards. The test parameter picks the backend, so one test body can run against either. SetUp
 * must select the backend before anything else is created, and the device comes last because it
 * needs both the window and the Direct3D object.
 */
#pragma once
// The device contract both backends keep (support/device_contract.cpp);
// each test program instantiates it with its backend.

#include <gtest/gtest.h>

#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/d3d_faults.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/platform/window/win_window.h"

LRESULT DeviceContractProcedure(HWND w, UINT m, WPARAM wp, LPARAM lp);

class DeviceContract : public ::testing::TestWithParam<I3D::PlatformBackend> {
  protected:
    void SetUp() override {
        I3D::SelectPlatformBackend(GetParam());
        // Cleared here and again in TearDown, so faults set by one test don't reach the next.
        I3D::ClearD3DTestFaults();
        WNDCLASSA c;
        c.lpfnWndProc = DeviceContractProcedure;
        c.lpszClassName = "HeadlessDeviceTest";
        RegisterClassA(&c);
        window = CreateWindowExA(0, "HeadlessDeviceTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        params.Windowed = TRUE;
        params.hDeviceWindow = window;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D16;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &params, &device),
                  D3D_OK);
        record = I3D::HeadlessRecordOf(device);  // null on the gl backend
        // Checks both directions: a record on another backend fails just as a missing one on
        // Headless does.
        ASSERT_EQ(record != nullptr, GetParam() == I3D::PlatformBackend::Headless);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a failed ASSERT in SetUp, so either pointer may
        // still be null.
        if (device) device->Release();
        if (d3d) d3d->Release();
        DestroyWindow(window);
        UnregisterClassA("HeadlessDeviceTest", nullptr);
        I3D::ClearD3DTestFaults();
    }

    // The buffer holds 4 * 32 = 128 bytes. The caller must release it.
    IDirect3DVertexBuffer8* Quad() {
        IDirect3DVertexBuffer8* vb = nullptr;
        EXPECT_EQ(
            device->CreateVertexBuffer(4 * 32, D3DUSAGE_WRITEONLY, 0x112, D3DPOOL_MANAGED, &vb),
            D3D_OK);
        return vb;
    }

    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    D3DPRESENT_PARAMETERS params;
    I3D::HeadlessRecord* record = nullptr;
};
