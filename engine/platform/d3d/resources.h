#pragma once
// The resources both device backends share: textures kept as CPU images per
// level, vertex and index buffers kept as byte arrays. They belong to no
// device, so a device released and made anew leaves them valid. A backend
// that mirrors them on a GPU keeps its own handle in the object and is told
// through the hooks when the object goes away.

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/d3d/texel_blocks.h"

namespace I3D::D3D {

// Counts the live objects of one kind of resource: one member per object.
template <class Kind>
class LiveCount {
  public:
    LiveCount() { ++live_; }
    LiveCount(const LiveCount&) { ++live_; }
    LiveCount& operator=(const LiveCount&) = default;
    ~LiveCount() { --live_; }
    static long Live() { return live_; }

  private:
    static inline std::atomic<long> live_ = 0;
};

// Reference counting for one interface.
template <class Interface>
class Counted : public Interface {
  public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    ULONG References() const { return references_; }

  protected:
    ~Counted() override = default;

  private:
    ULONG references_ = 1;
};

class Texture final : public Counted<IDirect3DTexture8> {
  public:
    // Large levels lie in the shared texel regions (see TexelBlocks).
    using Texels = std::vector<uint32_t, TexelAllocator<uint32_t>>;
    struct Level {
        UINT width = 0;
        UINT height = 0;
        Texels texels;  // ARGB words, row 0 at the top
        bool locked = false;
        UINT lockTop = 0, lockBottom = 0;    // the rows the lock may change
        UINT dirtyTop = 0, dirtyBottom = 0;  // the rows changed, while dirty
    };

    // Null with result D3DERR_INVALIDCALL or E_OUTOFMEMORY when it cannot be made.
    static Texture* Make(UINT width, UINT height, UINT levels, D3DFORMAT format, DWORD usage,
                         D3DPOOL pool, HRESULT* result);

    DWORD GetLevelCount() override { return DWORD(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;

    int LevelCount() const { return int(levels_.size()); }
    Level& LevelAt(int level) { return levels_[level]; }
    const Level& LevelAt(int level) const { return levels_[level]; }
    D3DFORMAT Format() const { return format_; }
    void MarkDirty(int level) { MarkDirtyRows(level, 0, levels_[level].height); }
    // Rows top to bottom (exclusive) of the level changed.
    void MarkDirtyRows(int level, UINT top, UINT bottom);

    // Levels changed since the GPU copy was made (bit per level).
    uint32_t dirtyLevels_ = 0;
    // The GPU copy of a backend: its name and the sampling last applied.
    uint32_t gpuName = 0;
    uint32_t gpuSampling[6] = {};
    bool gpuSamplingValid = false;

  private:
    Texture() = default;
    ~Texture() override;

    std::vector<Level> levels_;
    LiveCount<Texture> live_;
    D3DFORMAT format_ = D3DFMT_A8R8G8B8;
    DWORD usage_ = 0;
    D3DPOOL pool_ = D3DPOOL_MANAGED;
};

// One level of a texture, or a backend's back buffer (no texels).
class Surface final : public Counted<IDirect3DSurface8> {
  public:
    static Surface* OfTextureLevel(Texture* texture, UINT level);
    static Surface* OfBackBuffer(UINT width, UINT height);

    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Texture* TextureOf() const { return texture_; }
    UINT LevelOf() const { return level_; }

  private:
    Surface() = default;
    ~Surface() override;

    Texture* texture_ = nullptr;  // holds a reference
    UINT level_ = 0;
    UINT width_ = 0;
    UINT height_ = 0;
};

class Buffer {
  public:
    std::vector<uint8_t> bytes;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_MANAGED;
    bool locked = false;
    uint32_t generation = 0;  // counts unlocks, for GPU copies
    // The GPU copy of a backend: its name, the generation it holds and the
    // generation of the last draw that read the bytes without one.
    uint32_t gpuName = 0;
    uint32_t gpuGeneration = 0;
    uint32_t drawnGeneration = ~0u;
    HRESULT LockBytes(UINT offset, UINT size, BYTE** data);
    HRESULT UnlockBytes();

  protected:
    Buffer() = default;
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

class VertexBuffer final : public Counted<IDirect3DVertexBuffer8>, public Buffer {
  public:
    static VertexBuffer* Make(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, HRESULT* result);
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD) override {
        return LockBytes(offset, size, data);
    }
    HRESULT Unlock() override { return UnlockBytes(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
    DWORD fvf = 0;

  private:
    LiveCount<VertexBuffer> live_;
    VertexBuffer() = default;
    ~VertexBuffer() override = default;
};

class IndexBuffer final : public Counted<IDirect3DIndexBuffer8>, public Buffer {
  public:
    static IndexBuffer* Make(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                             HRESULT* result);
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD) override {
        return LockBytes(offset, size, data);
    }
    HRESULT Unlock() override { return UnlockBytes(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

  private:
    LiveCount<IndexBuffer> live_;
    IndexBuffer() = default;
    ~IndexBuffer() override = default;
};

// Called when a texture with a GPU copy is freed; the GL backend deletes it.
using TextureFreedHook = void (*)(uint32_t gpuName);
void SetTextureFreedHook(TextureFreedHook hook);
// The same for vertex and index buffers.
using BufferFreedHook = void (*)(uint32_t gpuName);
void SetBufferFreedHook(BufferFreedHook hook);

// Whole-surface copy between texture levels of the same size.
HRESULT CopySurface(IDirect3DSurface8* source, IDirect3DSurface8* dest);

// Texture of a base-texture pointer made by this layer, or null.
Texture* AsTexture(IDirect3DBaseTexture8* texture);

constexpr UINT kMaxTextureSize = 8192;
constexpr UINT kMaxBufferBytes = 256u << 20;

}  // namespace I3D::D3D
