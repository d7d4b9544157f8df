#pragma once
// The fixed-function state of a device, with the defaults a new or reset
// device starts from. Both backends keep their state in this record; the
// headless one hands copies of it to tests.

#include <array>

#include "engine/platform/d3d/d3d8.h"

namespace I3D {

struct DeviceState {
    std::array<DWORD, D3D_RENDERSTATE_COUNT> renderStates{};
    std::array<std::array<DWORD, D3D_TEXTURESTAGESTATE_COUNT>, D3D_TEXTURE_STAGES> stageStates{};
    D3DMATRIX world = D3DMATRIX::Identity();
    D3DMATRIX view = D3DMATRIX::Identity();
    D3DMATRIX projection = D3DMATRIX::Identity();
    std::array<D3DLIGHT8, D3D_LIGHTS> lights{};
    std::array<bool, D3D_LIGHTS> lightSet{};
    std::array<BOOL, D3D_LIGHTS> lightEnabled{};
    D3DMATERIAL8 material{};
    DWORD fvf = 0;
    UINT streamStride = 0;
    UINT baseVertexIndex = 0;

    DWORD RenderState(D3DRENDERSTATETYPE s) const { return renderStates[s]; }
    DWORD StageState(int stage, D3DTEXTURESTAGESTATETYPE s) const { return stageStates[stage][s]; }
    const D3DMATRIX& Transform(D3DTRANSFORMSTATETYPE t) const {
        return t == D3DTS_WORLD ? world : (t == D3DTS_VIEW ? view : projection);
    }

    // The state a freshly made or reset device has. A device with an
    // automatic depth buffer starts with the depth test on.
    static DeviceState Defaults(bool depthBuffer);
};

// Which kind of device state a change set, for the devices that follow
// changes (the gl device applies them, the headless device logs them).
enum class StateKind {
    RenderState,
    StageState,
    Texture,
    Transform,
    Light,
    LightEnable,
    Material,
    VertexFormat,
    Stream,
    Indices
};

}  // namespace I3D
