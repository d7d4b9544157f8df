#pragma once
// What both device backends share: the state record, the bound resources
// and the checks every call makes. A backend adds only what reaches its
// target (clearing, presenting, drawing, the display).

#include "engine/platform/d3d/device_state.h"
#include "engine/platform/d3d/resources.h"

namespace I3D::D3D {

// One checked draw: every vertex it fetches lies inside the vertex buffer.
struct DrawCall {
    bool indexed = false;
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    UINT startVertex = 0;  // plain draws
    UINT minIndex = 0;     // indexed draws, as given
    UINT numVertices = 0;
    UINT startIndex = 0;
    UINT primitiveCount = 0;
    // Resolved data: vertices start at the first vertex the draw uses.
    const uint8_t* vertices = nullptr;  // plain: vertex startVertex; indexed: vertex base
    UINT stride = 0;
    const uint16_t* indices = nullptr;  // indexed: the first index used
    UINT lowestIndex = 0;               // smallest and largest index read
    UINT highestIndex = 0;
};

using I3D::StateKind;

class DeviceCore : public Counted<IDirect3DDevice8> {
  public:
    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    uint64_t GetGeneration() const override { return generation_; }
    // Tests: the device stands for a new one made at the same address.
    void Renew();
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                  DWORD stencil) override;
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** surface) override;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT GetMaterial(D3DMATERIAL8* material) override;
    HRESULT SetVertexShader(DWORD fvf) override;
    HRESULT GetVertexShader(DWORD* fvf) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count,
                      IDirect3DSurface8* dest, const POINT* destPoints) override;

    const DeviceState& State() const { return state_; }
    Texture* BoundTexture(int stage) const { return textures_[stage]; }
    VertexBuffer* BoundStream() const { return stream_; }
    IndexBuffer* BoundIndices() const { return indices_; }
    const D3DPRESENT_PARAMETERS& Parameters() const { return parameters_; }
    HWND Window() const { return window_; }
    DWORD BehaviourFlags() const { return behaviour_; }
    bool InScene() const { return inScene_; }
    // The back buffer's size in pixels.
    virtual void BackBufferSize(UINT* width, UINT* height) = 0;

  protected:
    DeviceCore(HWND window, DWORD behaviour, const D3DPRESENT_PARAMETERS& parameters);
    ~DeviceCore() override;

    virtual void OnStateChanged(StateKind kind, DWORD index, DWORD value) = 0;
    virtual void DoDraw(const DrawCall& draw) = 0;
    virtual void DoClear(DWORD flags, D3DCOLOR colour, float z) = 0;
    virtual HRESULT DoPresent() = 0;
    virtual HRESULT DoReset(const D3DPRESENT_PARAMETERS& parameters) = 0;
    virtual HRESULT DoTestCooperativeLevel() { return D3D_OK; }

    // Back to the defaults, nothing bound.
    void RestoreDefaults();
    // The size a presentation asks for: the window's client area where the
    // parameters leave it 0 in windowed mode.
    static void RequestedSize(const D3DPRESENT_PARAMETERS& parameters, UINT* width, UINT* height);

    DeviceState state_;

  private:
    HRESULT CheckPlainDraw(UINT startVertex, UINT primitiveCount, DrawCall* draw) const;
    HRESULT CheckIndexedDraw(UINT startIndex, UINT primitiveCount, DrawCall* draw) const;

    Texture* textures_[D3D_TEXTURE_STAGES] = {};
    VertexBuffer* stream_ = nullptr;
    IndexBuffer* indices_ = nullptr;
    HWND window_ = nullptr;
    DWORD behaviour_ = 0;
    D3DPRESENT_PARAMETERS parameters_;
    bool inScene_ = false;
    uint64_t generation_ = 0;
};

// What both Direct3D objects share: the mode list with the synthetic
// full-screen mode, and the injected faults.
class Direct3DCore : public Counted<IDirect3D8> {
  public:
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override;

  protected:
    Direct3DCore() = default;
    ~Direct3DCore() override = default;
    // The modes the display offers (the synthetic one is added here).
    virtual std::vector<D3DDISPLAYMODE> DisplayModes() = 0;
    virtual bool DesktopMode(D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT MakeDevice(HWND window, DWORD behaviour,
                               const D3DPRESENT_PARAMETERS& parameters,
                               IDirect3DDevice8** device) = 0;

  private:
    const std::vector<D3DDISPLAYMODE>& Modes();
    std::vector<D3DDISPLAYMODE> modes_;
    bool modesRead_ = false;
};

}  // namespace I3D::D3D
