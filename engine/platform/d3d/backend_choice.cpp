/*
 * Holds the process-wide backend choice and test faults that Direct3DCreate8 consults on each
 * call, so both must be set before the object is created. Gl applies until another backend is
 * selected.
 */
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/d3d_faults.h"

namespace I3D {

namespace {
PlatformBackend g_backend = PlatformBackend::Gl;
}  // namespace

void SelectPlatformBackend(PlatformBackend backend) {
    g_backend = backend;
}

PlatformBackend SelectedPlatformBackend() {
    return g_backend;
}

Direct3DFaults& D3DTestFaults() {
    // Never destroyed: devices may still ask during static destruction.
    static Direct3DFaults* faults = new Direct3DFaults();
    return *faults;
}

void ClearD3DTestFaults() {
    // Assigns into the existing object, so references handed out earlier stay valid.
    D3DTestFaults() = Direct3DFaults();
}

}  // namespace I3D

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION || I3D::D3DTestFaults().createReturnsNull) return nullptr;
    return I3D::SelectedPlatformBackend() == I3D::PlatformBackend::Headless
               ? I3D::CreateHeadlessDirect3D()
               : I3D::CreateGLDirect3D();
}
