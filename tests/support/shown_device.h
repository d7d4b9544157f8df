#pragma once
// A real, shown window with a windowed device and a 16-bit depth buffer on
// it, for tests that draw with the backend selected beforehand.

#include <gtest/gtest.h>

#include "engine/platform/d3d/d3d8.h"

namespace KorvexTest {

struct ShownDevice {
    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
};

// Registers className, opens the window and the device; says what failed.
testing::AssertionResult OpenShownDevice(const char* className, UINT width, UINT height,
                                         ShownDevice& out);
// Releases what OpenShownDevice made, in reverse order.
void CloseShownDevice(const char* className, ShownDevice& shown);

}  // namespace KorvexTest
