// The headless backend: the shared device core with a target that only
// counts and records, and a display with a fixed list of modes.

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/device_core.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/platform/window/win_window.h"

namespace I3D {

namespace {

// The length at which Trim cuts a log, applied to draws and to changes separately.
constexpr size_t kMaxLogEntries = 20000;

// FNV-1a, continued from digest.
uint64_t Digest(uint64_t digest, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The byte is mixed in before the multiplication, so the order of bytes matters. The product
    // wraps modulo 2^64, which unsigned arithmetic defines.
    for (size_t i = 0; i < size; ++i) digest = (digest ^ bytes[i]) * 1099511628211ull;
    return digest;
}
constexpr uint64_t kDigestStart = 1469598103934665603ull;

uint64_t TextureDigest(const D3D::Texture* texture) {
    if (!texture) return 0;
    uint64_t digest = kDigestStart;
    for (int l = 0; l < texture->LevelCount(); ++l) {
        const D3D::Texture::Level& level = texture->LevelAt(l);
        // The size goes in ahead of the texels, so a 2x8 and a 4x4 level with the same 16 words
        // still give different digests.
        const UINT size[2] = {level.width, level.height};
        digest = Digest(digest, size, sizeof size);
        digest = Digest(digest, level.texels.data(), level.texels.size() * sizeof(uint32_t));
    }
    return digest;
}

// The vertices a draw fetched, from the first to the last it used.
uint64_t VertexDigest(const D3D::DrawCall& call) {
    // With lowestIndex 10 and highestIndex 14, five vertices are hashed, starting 10 * stride
    // bytes in. A plain draw of 4 primitives hashes 12 vertices from call.vertices itself;
    // startVertex is not added, so the pointer has to include it already.
    const size_t first = call.indexed ? call.lowestIndex : 0;
    const size_t count =
        call.indexed ? call.highestIndex - call.lowestIndex + 1 : size_t(call.primitiveCount) * 3;
    return Digest(kDigestStart, call.vertices + first * call.stride, count * call.stride);
}

template <class T>
void Trim(std::vector<T>& log) {
    // At 20000 entries the oldest 10000 go in one step, so the cost of moving the rest down is
    // paid rarely. Callers append right after, which makes a trimmed log 10001 long. Positions and
    // pointers a test kept into the log do not survive this.
    if (log.size() >= kMaxLogEntries) log.erase(log.begin(), log.begin() + kMaxLogEntries / 2);
}

class HeadlessDevice final : public D3D::DeviceCore {
  public:
    HeadlessDevice(HWND window, DWORD behaviour, const D3DPRESENT_PARAMETERS& parameters)
        : DeviceCore(window, behaviour, parameters) {
        RequestedSize(parameters, &width_, &height_);
    }

    HeadlessRecord record;

    void BackBufferSize(UINT* width, UINT* height) override {
        *width = width_;
        *height = height_;
    }
    HRESULT BeginScene() override {
        HRESULT hr = DeviceCore::BeginScene();
        // Only a call the core accepts is counted; a refused one leaves the counter alone.
        if (SUCCEEDED(hr)) ++record.beginScenes;
        return hr;
    }

  protected:
    void OnStateChanged(D3D::StateKind kind, DWORD index, DWORD value) override {
        if (!record.logging) return;
        Trim(record.changes);
        HeadlessStateChange change;
        change.kind = kind;
        change.value = value;
        if (kind == D3D::StateKind::StageState) {
            // For stage states the index packs two numbers as stage * D3D_TEXTURESTAGESTATE_COUNT
            // + state. If the count were 32, index 70 would split into stage 2 and state 6. The
            // other kinds use the index whole.
            change.stage = index / D3D_TEXTURESTAGESTATE_COUNT;
            change.index = index % D3D_TEXTURESTAGESTATE_COUNT;
        } else if (kind == D3D::StateKind::Texture) {
            change.stage = index;
        } else {
            change.index = index;
        }
        record.changes.push_back(change);
    }
    void DoDraw(const D3D::DrawCall& call) override {
        // Leaving here also skips the digests, so they are made only while logging is on.
        if (!record.logging) return;
        Trim(record.draws);
        HeadlessDraw draw;
        draw.indexed = call.indexed;
        draw.startVertex = call.startVertex;
        draw.minIndex = call.minIndex;
        draw.numVertices = call.numVertices;
        draw.startIndex = call.startIndex;
        draw.primitiveCount = call.primitiveCount;
        draw.stride = call.stride;
        for (int s = 0; s < D3D_TEXTURE_STAGES; ++s) draw.textures[s] = BoundTexture(s);
        // The stream and index buffer are stored as bare pointers with no reference taken, so the
        // log does not keep them alive. Compare them, but do not read through them once the buffer
        // may have been released.
        draw.stream = BoundStream();
        draw.indexBuffer = BoundIndices();
        // The entry holds its own copy of the state, so later changes on the device do not alter
        // draws already logged.
        draw.state = State();
        // The digests have to be taken now: the texels and buffer bytes are shared with the caller
        // and may be rewritten before a test looks at the log.
        if (record.digests) {
            for (int s = 0; s < D3D_TEXTURE_STAGES; ++s)
                draw.textureDigests[s] = TextureDigest(BoundTexture(s));
            draw.vertexDigest = VertexDigest(call);
            // Indices are 16 bits wide, three to a primitive. A plain draw keeps the index digest
            // at 0.
            if (call.indexed)
                draw.indexDigest = Digest(kDigestStart, call.indices,
                                          size_t(call.primitiveCount) * 3 * sizeof(uint16_t));
        }
        record.draws.push_back(std::move(draw));
    }
    void DoClear(DWORD flags, D3DCOLOR colour, float z) override {
        // Clears are counted whether or not logging is on, and the last* fields keep just the
        // latest call's arguments.
        ++record.clears;
        record.lastClearFlags = flags;
        record.lastClearColour = colour;
        record.lastClearZ = z;
    }
    HRESULT DoPresent() override {
        ++record.presents;
        return D3D_OK;
    }
    HRESULT DoReset(const D3DPRESENT_PARAMETERS& parameters) override {
        // Works on a copy because the caller's parameters are const. A null device window is
        // replaced by the window the device was made with.
        D3DPRESENT_PARAMETERS p = parameters;
        if (!p.hDeviceWindow) p.hDeviceWindow = Window();
        if (!p.Windowed)
            SetWindowFullscreen(Window(), true);
        else
            SetWindowFullscreen(Window(), false);
        // The window is switched first, so whatever RequestedSize may read from it already
        // reflects the new mode.
        RequestedSize(p, &width_, &height_);
        ++record.resets;
        return D3D_OK;
    }

  private:
    UINT width_ = 0;
    UINT height_ = 0;
};

class HeadlessDirect3D final : public D3D::Direct3DCore {
  protected:
    std::vector<D3DDISPLAYMODE> DisplayModes() override {
        // The second entry equals the mode DesktopMode reports; keep the two in step.
        return {{800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}};
    }
    bool DesktopMode(D3DDISPLAYMODE* mode) override {
        *mode = {1024, 768, 60, D3DFMT_X8R8G8B8};
        return true;
    }
    HRESULT MakeDevice(HWND window, DWORD behaviour, const D3DPRESENT_PARAMETERS& parameters,
                       IDirect3DDevice8** device) override {
        // Done before the device is built, since its constructor works out the back buffer size. A
        // windowed device leaves the window as it is here, whereas DoReset switches full screen
        // off explicitly.
        if (!parameters.Windowed) SetWindowFullscreen(window, true);
        *device = new HeadlessDevice(window, behaviour, parameters);
        return D3D_OK;
    }
};

HeadlessDevice* AsHeadless(IDirect3DDevice8* device) {
    // The cast gives null both for a null pointer and for another backend's device; the functions
    // below rely on that instead of checking first.
    return dynamic_cast<HeadlessDevice*>(device);
}

}  // namespace

IDirect3D8* CreateHeadlessDirect3D() {
    return new HeadlessDirect3D();
}

HeadlessRecord* HeadlessRecordOf(IDirect3DDevice8* device) {
    HeadlessDevice* d = AsHeadless(device);
    // The record lives inside the device, so the pointer is good only as long as the device is.
    return d ? &d->record : nullptr;
}

DWORD HeadlessBehaviourOf(IDirect3DDevice8* device) {
    HeadlessDevice* d = AsHeadless(device);
    // A result of 0 does not tell a foreign device from a headless one made with no flags.
    return d ? d->BehaviourFlags() : 0;
}

const D3DPRESENT_PARAMETERS* HeadlessParametersOf(IDirect3DDevice8* device) {
    HeadlessDevice* d = AsHeadless(device);
    return d ? &d->Parameters() : nullptr;
}

void RenewHeadlessDevice(IDirect3DDevice8* device) {
    if (HeadlessDevice* d = AsHeadless(device)) d->Renew();
}

LiveResources LiveResourceCounts() {
    LiveResources live;
    // The three counters are read one after another, so the result is a consistent snapshot only
    // if no other thread makes or frees resources meanwhile.
    live.textures = D3D::LiveCount<D3D::Texture>::Live();
    live.vertexBuffers = D3D::LiveCount<D3D::VertexBuffer>::Live();
    live.indexBuffers = D3D::LiveCount<D3D::IndexBuffer>::Live();
    return live;
}

}  // namespace I3D
