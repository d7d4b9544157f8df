#pragma once
// What the headless device records, for tests to inspect: every state
// change in order, every draw with the full state it was made with, and
// counts of the frame calls.

#include <cstdint>
#include <vector>

#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/d3d/device_state.h"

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
    // With HeadlessRecord::digests on, digests of what the draw read: every
    // level of each bound texture (0 for none), the vertices it fetched and
    // its indices. They tell the same picture drawn from other objects.
    uint64_t textureDigests[D3D_TEXTURE_STAGES] = {};
    uint64_t vertexDigest = 0;
    uint64_t indexDigest = 0;
};

struct HeadlessStateChange {
    using Kind = StateKind;
    using enum StateKind;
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
    // Fills the draws' digests (costs a pass over their texels and vertices).
    bool digests = false;
    // Whether draws and changes are logged at all. A full log of draws holds
    // tens of megabytes (each draw keeps its whole state), so long runs that
    // look at none of it turn logging off; the counters go on either way.
    bool logging = true;
    // Forgets draws and changes, keeps the counters.
    void ClearLog() {
        draws.clear();
        changes.clear();
    }
    // Stops or resumes logging; stopping also gives the log's memory back.
    void SetLogging(bool on) {
        logging = on;
        if (on) return;
        std::vector<HeadlessDraw>().swap(draws);
        std::vector<HeadlessStateChange>().swap(changes);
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

// The textures and buffers of this layer not yet released, of every device
// (they belong to none).
struct LiveResources {
    long textures = 0;
    long vertexBuffers = 0;
    long indexBuffers = 0;
    bool operator==(const LiveResources&) const = default;
};
LiveResources LiveResourceCounts();

}  // namespace I3D
