#pragma once
// Faults a test can inject into the Direct3D layer. Both backends obey
// them; every field at its default means "behave normally". Programs never
// set these; only tests do.

#include <deque>
#include <optional>
#include <vector>

#include "engine/platform/d3d/d3d8.h"

namespace I3D {

struct Direct3DFaults {
    bool createReturnsNull = false;  // Direct3DCreate8 gives null
    // Replaces the adapter's whole mode list (the 640 x 480 16-bit mode is
    // then only there if the list holds it).
    std::optional<std::vector<D3DDISPLAYMODE>> modes;
    bool withoutLowResolutionMode = false;  // drops every 640 x 480 R5G6B5 mode
    bool displayModeFails = false;          // GetAdapterDisplayMode fails
    DWORD failingBehaviours = 0;            // CreateDevice fails for these flags
    int presentsLost = 0;                   // the next N presents give DEVICELOST
    std::deque<HRESULT> resetResults;       // each Reset takes the next result
    std::deque<HRESULT> cooperativeLevels;  // each TestCooperativeLevel takes the next
};

// The one set of faults of the process.
Direct3DFaults& D3DTestFaults();
// Back to normal behaviour.
void ClearD3DTestFaults();

}  // namespace I3D
