#pragma once
// What the headless device records, for tests to inspect: every state
// change in order, every draw with the full state it was made with, and
// counts of the frame calls.

#include <vector>

#include "engine/platform/d3d8.h"
#include "engine/platform/device_state.h"

namespace I3D {

struct HeadlessDraw {
    bool indexed = false;
    UINT startVertex = 0;  // plain draws
    UINT minIndex = 0;     // indexed draws
    UINT numVertices = 0;
    UINT startIndex = 0;
    UINT primitiveCount = 0;
    UINT stride = 0;
    const IDirect3DBaseTexture8* textures[D3D_TEXTURE_STAGES] = {};  // identity only
    const IDirect3DVertexBuffer8* stream = nullptr;
    const IDirect3DIndexBuffer8* indexBuffer = nullptr;
    DeviceState state;  // everything set when the draw was made
};

struct HeadlessStateChange {
    enum Kind {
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
    Kind kind = RenderState;
    DWORD stage = 0;  // StageState and Texture
    DWORD index = 0;  // the state, transform or light
    DWORD value = 0;
};

struct HeadlessRecord {
    std::vector<HeadlessDraw> draws;
    std::vector<HeadlessStateChange> changes;
    int clears = 0;
    int presents = 0;
    int resets = 0;
    int beginScenes = 0;
    D3DCOLOR lastClearColour = 0;
    DWORD lastClearFlags = 0;
    float lastClearZ = 0;
    // Forgets draws and changes, keeps the counters.
    void ClearLog() {
        draws.clear();
        changes.clear();
    }
};

// The record of a headless device; null for a device of another backend.
// Older entries are dropped once a log holds many thousands of them.
HeadlessRecord* HeadlessRecordOf(IDirect3DDevice8* device);
// The behaviour flags and parameters the device was made or last reset with.
DWORD HeadlessBehaviourOf(IDirect3DDevice8* device);
const D3DPRESENT_PARAMETERS* HeadlessParametersOf(IDirect3DDevice8* device);
// Tests: the headless device takes a new generation, as a device destroyed
// and made again at the same address would; its resources stay as they are.
void RenewHeadlessDevice(IDirect3DDevice8* device);

}  // namespace I3D
