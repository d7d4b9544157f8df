/*
 * Checks Direct3D 8 calls and keeps the device's state in memory, leaving the real work to the Do
 * functions and OnStateChanged. A setter validates its arguments, stores the value in state_ or
 * takes a reference to the bound resource, and then reports the change; a draw is measured against
 * the bound buffers before DoDraw gets it. Reset puts state and bindings back to their defaults.
 * Direct3DCore, at the end, lists the display modes and checks a request before MakeDevice. Faults
 * set through D3DTestFaults are looked at before the real operation they replace.
 */
#include "engine/platform/d3d/device_core.h"

#include <algorithm>
#include <atomic>

#include "engine/platform/d3d/d3d_faults.h"
#include "engine/platform/window/win_window.h"

namespace I3D::D3D {

namespace {

bool ValidStage(DWORD stage) {
    return stage < DWORD(D3D_TEXTURE_STAGES);
}
bool ValidTransform(D3DTRANSFORMSTATETYPE t) {
    return t == D3DTS_WORLD || t == D3DTS_VIEW || t == D3DTS_PROJECTION;
}
// Any type other than world or view yields the projection matrix, so callers must pass
// ValidTransform first.
D3DMATRIX& TransformOf(DeviceState& s, D3DTRANSFORMSTATETYPE t) {
    return t == D3DTS_WORLD ? s.world : (t == D3DTS_VIEW ? s.view : s.projection);
}

template <class T>
void Rebind(T*& slot, T* value) {
    // The new reference is taken before the old one is dropped. Binding the same object again at a
    // count of 1 goes 1, 2, 1; the other way round it would reach 0 and the object would be
    // destroyed while still needed.
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

}  // namespace

// Numbers come from one atomic counter shared by all devices, so no two get the same one, even
// from different threads. The first is 1; 0 is not handed out.
static uint64_t NextDeviceGeneration() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

DeviceCore::DeviceCore(HWND window, DWORD behaviour, const D3DPRESENT_PARAMETERS& parameters)
    : window_(window),
      behaviour_(behaviour),
      parameters_(parameters),
      generation_(NextDeviceGeneration()) {
    state_ = DeviceState::Defaults(parameters.EnableAutoDepthStencil != FALSE);
}

// Gives the device a new number, so that one remembered from before no longer matches.
void DeviceCore::Renew() {
    generation_ = NextDeviceGeneration();
}

DeviceCore::~DeviceCore() {
    // The template argument is written out because T cannot be deduced from nullptr. Letting go
    // here drops the device's own reference; a resource that the program still holds lives on.
    for (auto*& t : textures_) Rebind<Texture>(t, nullptr);
    Rebind<VertexBuffer>(stream_, nullptr);
    Rebind<IndexBuffer>(indices_, nullptr);
}

void DeviceCore::RestoreDefaults() {
    // Written straight into state_ without OnStateChanged, so code that follows the state through
    // that hook is not told of these changes. The depth default depends on parameters_, which must
    // be up to date first.
    state_ = DeviceState::Defaults(parameters_.EnableAutoDepthStencil != FALSE);
    for (auto*& t : textures_) Rebind<Texture>(t, nullptr);
    Rebind<VertexBuffer>(stream_, nullptr);
    Rebind<IndexBuffer>(indices_, nullptr);
}

void DeviceCore::RequestedSize(const D3DPRESENT_PARAMETERS& p, UINT* width, UINT* height) {
    *width = p.BackBufferWidth;
    *height = p.BackBufferHeight;
    // Only a windowed request has its zeros filled in, each side by itself: 0 x 480 on an 800 x
    // 600 client area becomes 800 x 480. A zero stays when there is no window or its client area
    // cannot be read.
    if (p.Windowed && (*width == 0 || *height == 0)) {
        RECT client;
        HWND window = p.hDeviceWindow;
        if (window && GetClientRect(window, &client)) {
            if (*width == 0) *width = UINT(std::max<LONG>(0, client.right - client.left));
            if (*height == 0) *height = UINT(std::max<LONG>(0, client.bottom - client.top));
        }
    }
}

// ------------------------------------------------------------------ frame

HRESULT DeviceCore::TestCooperativeLevel() {
    auto& script = D3DTestFaults().cooperativeLevels;
    // Scripted results are used up one per call, front first; once the queue is empty the real
    // check answers again.
    if (!script.empty()) {
        HRESULT hr = script.front();
        script.pop_front();
        return hr;
    }
    return DoTestCooperativeLevel();
}

HRESULT DeviceCore::Reset(D3DPRESENT_PARAMETERS* parameters) {
    // A failure at any point leaves the stored parameters, state and bindings here as they were.
    // They are replaced only after DoReset has succeeded.
    if (!parameters) return D3DERR_INVALIDCALL;
    auto& script = D3DTestFaults().resetResults;
    if (!script.empty()) {
        HRESULT hr = script.front();
        script.pop_front();
        // A scripted success does not end the call: it falls through to the real reset. Only a
        // scripted failure returns early.
        if (FAILED(hr)) return hr;
    }
    HRESULT hr = DoReset(*parameters);
    if (FAILED(hr)) return hr;
    parameters_ = *parameters;
    // A null window in the request means the one the device was made for.
    if (!parameters_.hDeviceWindow) parameters_.hDeviceWindow = window_;
    // A scene open at the time of the reset is dropped. EndScene then fails until BeginScene has
    // been called again.
    inScene_ = false;
    // Has to follow the assignment to parameters_, whose depth-stencil flag picks the defaults.
    // All textures and buffers are unbound, so the program must bind them again.
    RestoreDefaults();
    return D3D_OK;
}

HRESULT DeviceCore::BeginScene() {
    // Scenes do not nest: a second BeginScene fails and leaves the first one open.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT DeviceCore::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT DeviceCore::Clear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR colour, float z, DWORD) {
    // At least one of the three known flags is required. The rectangles and the stencil value are
    // not used, so a clear applies to the whole target; depth is held to 0..1, so 1.5 becomes 1.
    if ((flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0)
        return D3DERR_INVALIDCALL;
    DoClear(flags, colour, std::clamp(z, 0.0f, 1.0f));
    return D3D_OK;
}

HRESULT DeviceCore::Present(const RECT*, const RECT*, HWND, const void*) {
    int& lost = D3DTestFaults().presentsLost;
    // Counts down one per call: with 2 set, two presents report a lost device without reaching
    // DoPresent and the third goes through.
    if (lost > 0) {
        --lost;
        return D3DERR_DEVICELOST;
    }
    return DoPresent();
}

HRESULT DeviceCore::GetRenderTarget(IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    UINT w = 0, h = 0;
    BackBufferSize(&w, &h);
    *surface = Surface::OfBackBuffer(w, h);
    // Just the size of the back buffer goes into the surface. A null surface is reported as out of
    // memory.
    return *surface ? D3D_OK : E_OUTOFMEMORY;
}

// ------------------------------------------------------------------ states

HRESULT DeviceCore::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // Checks the index into the state table but not the value, which is stored as given.
    if (state >= DWORD(D3D_RENDERSTATE_COUNT)) return D3DERR_INVALIDCALL;
    state_.renderStates[state] = value;
    // The hook runs after the value is stored, so it can read the new state from state_. The other
    // setters keep the same order.
    OnStateChanged(StateKind::RenderState, state, value);
    return D3D_OK;
}

HRESULT DeviceCore::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (state >= DWORD(D3D_RENDERSTATE_COUNT) || !value) return D3DERR_INVALIDCALL;
    *value = state_.renderStates[state];
    return D3D_OK;
}

HRESULT DeviceCore::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (!ValidStage(stage) || type >= DWORD(D3D_TEXTURESTAGESTATE_COUNT)) return D3DERR_INVALIDCALL;
    state_.stageStates[stage][type] = value;
    // Stage and type are packed into one index. With a count of 32, stage 1 and type 4 would give
    // 36; dividing by the count returns the stage and the remainder the type, which works because
    // type has been checked to be below the count.
    OnStateChanged(StateKind::StageState, stage * D3D_TEXTURESTAGESTATE_COUNT + type, value);
    return D3D_OK;
}

HRESULT DeviceCore::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!ValidStage(stage) || type >= DWORD(D3D_TEXTURESTAGESTATE_COUNT) || !value)
        return D3DERR_INVALIDCALL;
    *value = state_.stageStates[stage][type];
    return D3D_OK;
}

HRESULT DeviceCore::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    if (!ValidStage(stage)) return D3DERR_INVALIDCALL;
    // Null unbinds the stage. A texture that AsTexture does not recognise is refused, since the
    // slots hold Texture objects.
    Texture* ours = texture ? AsTexture(texture) : nullptr;
    if (texture && !ours) return D3DERR_INVALIDCALL;
    Rebind(textures_[stage], ours);
    // The value 0 says nothing about the texture; the stage number tells which slot changed.
    OnStateChanged(StateKind::Texture, stage, 0);
    return D3D_OK;
}

HRESULT DeviceCore::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
    if (!ValidStage(stage) || !texture) return D3DERR_INVALIDCALL;
    *texture = textures_[stage];
    // The caller gets a reference of its own and must release it. An empty stage gives null and
    // still succeeds.
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT DeviceCore::SetTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* matrix) {
    if (!ValidTransform(t) || !matrix) return D3DERR_INVALIDCALL;
    TransformOf(state_, t) = *matrix;
    OnStateChanged(StateKind::Transform, t, 0);
    return D3D_OK;
}

HRESULT DeviceCore::GetTransform(D3DTRANSFORMSTATETYPE t, D3DMATRIX* matrix) {
    if (!ValidTransform(t) || !matrix) return D3DERR_INVALIDCALL;
    *matrix = TransformOf(state_, t);
    return D3D_OK;
}

HRESULT DeviceCore::MultiplyTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* matrix) {
    if (!ValidTransform(t) || !matrix) return D3DERR_INVALIDCALL;
    D3DMATRIX& current = TransformOf(state_, t);
    // The new matrix goes on the left, so with Direct3D's row vectors it acts on a vertex before
    // the old one. If the current matrix moves by 10 and the new one scales by 2, x = 1 becomes 2
    // and then 12, not 22.
    current = *matrix * current;
    OnStateChanged(StateKind::Transform, t, 0);
    return D3D_OK;
}

HRESULT DeviceCore::SetLight(DWORD index, const D3DLIGHT8* light) {
    if (index >= DWORD(D3D_LIGHTS) || !light) return D3DERR_INVALIDCALL;
    state_.lights[index] = *light;
    // Marks the slot as filled, which GetLight requires. Setting a light does not switch it on;
    // that takes LightEnable.
    state_.lightSet[index] = true;
    OnStateChanged(StateKind::Light, index, 0);
    return D3D_OK;
}

HRESULT DeviceCore::GetLight(DWORD index, D3DLIGHT8* light) {
    // A light that was neither set nor enabled has no values to give, so the call fails instead of
    // returning defaults.
    if (index >= DWORD(D3D_LIGHTS) || !light || !state_.lightSet[index]) return D3DERR_INVALIDCALL;
    *light = state_.lights[index];
    return D3D_OK;
}

HRESULT DeviceCore::LightEnable(DWORD index, BOOL enable) {
    if (index >= DWORD(D3D_LIGHTS)) return D3DERR_INVALIDCALL;
    // Enabling a light never set gives the default white directional light.
    if (enable && !state_.lightSet[index]) {
        D3DLIGHT8 light;
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 0};
        light.Direction = {0, 0, 1};
        state_.lights[index] = light;
        // From now on GetLight succeeds for this slot and returns the default light. Disabling an
        // unset light does not fill the slot.
        state_.lightSet[index] = true;
    }
    // Any nonzero BOOL is stored as TRUE, so GetLightEnable gives back exactly TRUE or FALSE.
    state_.lightEnabled[index] = enable ? TRUE : FALSE;
    OnStateChanged(StateKind::LightEnable, index, enable ? 1 : 0);
    return D3D_OK;
}

HRESULT DeviceCore::GetLightEnable(DWORD index, BOOL* enable) {
    if (index >= DWORD(D3D_LIGHTS) || !enable) return D3DERR_INVALIDCALL;
    *enable = state_.lightEnabled[index];
    return D3D_OK;
}

HRESULT DeviceCore::SetMaterial(const D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    state_.material = *material;
    OnStateChanged(StateKind::Material, 0, 0);
    return D3D_OK;
}

HRESULT DeviceCore::GetMaterial(D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = state_.material;
    return D3D_OK;
}

HRESULT DeviceCore::SetVertexShader(DWORD fvf) {
    // Takes any vertex format without a check. Whether it fits the bound stream is tested at draw
    // time, so format, stream and stride may be set in any order.
    state_.fvf = fvf;
    OnStateChanged(StateKind::VertexFormat, 0, fvf);
    return D3D_OK;
}

HRESULT DeviceCore::GetVertexShader(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = state_.fvf;
    return D3D_OK;
}

HRESULT DeviceCore::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    // There is one vertex stream, number 0.
    if (stream != 0) return D3DERR_INVALIDCALL;
    VertexBuffer* ours = buffer ? dynamic_cast<VertexBuffer*>(buffer) : nullptr;
    if (buffer && !ours) return D3DERR_INVALIDCALL;
    Rebind(stream_, ours);
    // Stored unchecked, even with a null buffer; a stride of 0 or one too small for the format
    // makes the draw fail instead.
    state_.streamStride = stride;
    OnStateChanged(StateKind::Stream, 0, stride);
    return D3D_OK;
}

HRESULT DeviceCore::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
    IndexBuffer* ours = buffer ? dynamic_cast<IndexBuffer*>(buffer) : nullptr;
    if (buffer && !ours) return D3DERR_INVALIDCALL;
    Rebind(indices_, ours);
    // Added to every index of later indexed draws; CheckIndexedDraw tests the sum against the
    // vertex buffer.
    state_.baseVertexIndex = baseVertexIndex;
    OnStateChanged(StateKind::Indices, 0, baseVertexIndex);
    return D3D_OK;
}

// ------------------------------------------------------------------ draws

HRESULT DeviceCore::CheckPlainDraw(UINT startVertex, UINT primitiveCount, DrawCall* draw) const {
    // Proves that every vertex the draw reads lies inside the bound buffer, then fills in where to
    // read. Nothing is written to draw on failure.
    UINT stride = state_.streamStride;
    UINT vertexSize = D3DFVFSize(state_.fvf);
    // The stride may exceed the vertex size, which leaves unused bytes between vertices, but may
    // not be smaller. A locked buffer is refused because its contents may be in the middle of a
    // change.
    if (!stream_ || stream_->locked || stride == 0 || stride < vertexSize)
        return D3DERR_INVALIDCALL;
    uint64_t vertexCount = stream_->bytes.size() / stride;
    // Widened to 64 bits first, since three times a large count would wrap in 32 and slip past the
    // test. With 3200 bytes at stride 32 there are 100 vertices: one triangle from vertex 97 ends
    // at 100 and passes, from 98 it ends at 101 and fails.
    uint64_t last = uint64_t(startVertex) + uint64_t(primitiveCount) * 3;
    if (last > vertexCount) return D3DERR_INVALIDCALL;
    // Already moved on to the first vertex, so DoDraw must not add startVertex again.
    draw->vertices = stream_->bytes.data() + size_t(startVertex) * stride;
    draw->stride = stride;
    return D3D_OK;
}

HRESULT DeviceCore::CheckIndexedDraw(UINT startIndex, UINT primitiveCount, DrawCall* draw) const {
    // Like the plain check, but reads all the indices used to find the highest vertex touched, so
    // its cost grows with the size of the draw.
    UINT stride = state_.streamStride;
    UINT vertexSize = D3DFVFSize(state_.fvf);
    if (!stream_ || !indices_ || stream_->locked || indices_->locked || stride == 0 ||
        stride < vertexSize)
        return D3DERR_INVALIDCALL;
    // Indices are 16 bits wide, hence two bytes each.
    uint64_t indexCount = indices_->bytes.size() / 2;
    uint64_t used = uint64_t(primitiveCount) * 3;
    if (uint64_t(startIndex) + used > indexCount) return D3DERR_INVALIDCALL;
    const uint16_t* first = reinterpret_cast<const uint16_t*>(indices_->bytes.data()) + startIndex;
    // Starting values that any index replaces. They make sense only if at least one index is read,
    // which DrawIndexedPrimitive ensures by returning early for zero primitives.
    UINT lowest = 0xFFFF, highest = 0;
    for (uint64_t i = 0; i < used; ++i) {
        lowest = std::min<UINT>(lowest, first[i]);
        highest = std::max<UINT>(highest, first[i]);
    }
    uint64_t vertexCount = stream_->bytes.size() / stride;
    // The highest index counts from the base vertex. With 100 vertices and a base of 10, index 89
    // reaches vertex 99 and passes; index 90 reaches 100 and fails.
    if (uint64_t(state_.baseVertexIndex) + highest >= vertexCount) return D3DERR_INVALIDCALL;
    // The base vertex is already included in this pointer, so the indices are to be used as they
    // stand.
    draw->vertices = stream_->bytes.data() + size_t(state_.baseVertexIndex) * stride;
    draw->stride = stride;
    draw->indices = first;
    draw->lowestIndex = lowest;
    draw->highestIndex = highest;
    return D3D_OK;
}

HRESULT DeviceCore::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    // Triangle lists are the one type accepted; the checks count on three vertices per primitive.
    if (type != D3DPT_TRIANGLELIST) return D3DERR_INVALIDCALL;
    // An empty draw succeeds before any check, so it does so even with nothing bound, and DoDraw
    // is not called.
    if (primitiveCount == 0) return D3D_OK;
    DrawCall draw;
    draw.type = type;
    draw.startVertex = startVertex;
    draw.primitiveCount = primitiveCount;
    HRESULT hr = CheckPlainDraw(startVertex, primitiveCount, &draw);
    if (FAILED(hr)) return hr;
    DoDraw(draw);
    return D3D_OK;
}

HRESULT DeviceCore::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                         UINT startIndex, UINT primitiveCount) {
    if (type != D3DPT_TRIANGLELIST) return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return D3D_OK;
    DrawCall draw;
    draw.indexed = true;
    draw.type = type;
    // The caller's index range is passed on but not relied on: the bounds check works out its own
    // lowest and highest index.
    draw.minIndex = minIndex;
    draw.numVertices = numVertices;
    draw.startIndex = startIndex;
    draw.primitiveCount = primitiveCount;
    HRESULT hr = CheckIndexedDraw(startIndex, primitiveCount, &draw);
    if (FAILED(hr)) return hr;
    DoDraw(draw);
    return D3D_OK;
}

// ------------------------------------------------------------------ resources

HRESULT DeviceCore::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    // Has no starting value, so Make must set it on every path, success as well as failure. The
    // same holds for the two buffer functions below.
    HRESULT hr;
    *texture = Texture::Make(width, height, levels, format, usage, pool, &hr);
    return hr;
}

HRESULT DeviceCore::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    HRESULT hr;
    *buffer = VertexBuffer::Make(length, usage, fvf, pool, &hr);
    return hr;
}

HRESULT DeviceCore::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    HRESULT hr;
    *buffer = IndexBuffer::Make(length, usage, format, pool, &hr);
    return hr;
}

HRESULT DeviceCore::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT,
                              IDirect3DSurface8* dest, const POINT* destPoints) {
    // Copies whole surfaces only: giving rectangles or target points is an error, and the
    // rectangle count is ignored.
    if (sourceRects || destPoints) return D3DERR_INVALIDCALL;
    return CopySurface(source, dest);
}

// ------------------------------------------------------------------ Direct3D object

const std::vector<D3DDISPLAYMODE>& Direct3DCore::Modes() {
    // The list is built on first use and then kept for the life of this object. Mode faults
    // therefore have to be set before the first query; later changes have no effect on it.
    if (!modesRead_) {
        const Direct3DFaults& faults = D3DTestFaults();
        if (faults.modes) {
            modes_ = *faults.modes;
        } else {
            modes_ = DisplayModes();
            // Full-screen always asks for 640 x 480 at 16 bits; it becomes
            // the desktop full-screen, so the mode is offered everywhere.
            modes_.push_back({640, 480, 60, D3DFMT_R5G6B5});
        }
        // Applies to a replaced list as well as to the normal one, and takes out the mode added
        // above too.
        if (faults.withoutLowResolutionMode)
            std::erase_if(modes_, [](const D3DDISPLAYMODE& m) {
                return m.Width == 640 && m.Height == 480 && m.Format == D3DFMT_R5G6B5;
            });
        modesRead_ = true;
    }
    return modes_;
}

UINT Direct3DCore::GetAdapterModeCount(UINT adapter) {
    return adapter == D3DADAPTER_DEFAULT ? UINT(Modes().size()) : 0;
}

HRESULT Direct3DCore::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) {
    // The default adapter is the only one. Valid mode numbers run from 0 to the count less one.
    if (adapter != D3DADAPTER_DEFAULT || !displayMode || mode >= Modes().size())
        return D3DERR_INVALIDCALL;
    *displayMode = Modes()[mode];
    return D3D_OK;
}

HRESULT Direct3DCore::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
    if (adapter != D3DADAPTER_DEFAULT || !displayMode) return D3DERR_INVALIDCALL;
    if (D3DTestFaults().displayModeFails) return D3DERR_NOTAVAILABLE;
    return DesktopMode(displayMode) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3DCore::CreateDevice(UINT adapter, D3DDEVTYPE, HWND focusWindow, DWORD behaviourFlags,
                                   D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != D3DADAPTER_DEFAULT || !parameters) return D3DERR_INVALIDCALL;
    // One shared bit is enough to refuse. If the faults name the hardware and mixed flags,
    // D3DWindow's first two attempts fail and its software attempt goes on.
    if (behaviourFlags & D3DTestFaults().failingBehaviours) return D3DERR_NOTAVAILABLE;
    // Works on a copy, so filling in the window does not alter the caller's parameters, and
    // D3DWindow can pass the same ones to its next attempt.
    D3DPRESENT_PARAMETERS p = *parameters;
    if (!p.hDeviceWindow) p.hDeviceWindow = focusWindow;
    // The device window must exist at this point, whether it was named in the parameters or taken
    // from the focus window.
    if (!p.hDeviceWindow || !IsWindow(p.hDeviceWindow)) return D3DERR_INVALIDCALL;
    return MakeDevice(p.hDeviceWindow, behaviourFlags, p, device);
}

}  // namespace I3D::D3D
