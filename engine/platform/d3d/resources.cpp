/*
 * Keeps textures and buffers in CPU memory and tracks what a GPU copy would have to refresh. The
 * Make functions check their arguments, allocate, and report failure through result. Locks hand
 * out pointers straight into the storage, and the matching unlock records the change: a dirty bit
 * and row range for a texture level, a higher generation for a buffer. A surface on a texture
 * level forwards its locks to the texture and keeps it alive. On destruction, an object with a GPU
 * name passes it to the hook.
 */
#include "engine/platform/d3d/resources.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace I3D::D3D {

namespace {

// One hook of each kind serves the whole process. While it is null, the destructors skip the call.
TextureFreedHook g_textureFreed = nullptr;
BufferFreedHook g_bufferFreed = nullptr;

UINT FullChainLength(UINT width, UINT height) {
    UINT levels = 1;
    // Halves both sides down to 1x1, holding the shorter one at 1: 8x2, 4x1, 2x1, 1x1 makes 4
    // levels.
    while (width > 1 || height > 1) {
        width = std::max(1u, width >> 1);
        height = std::max(1u, height >> 1);
        ++levels;
    }
    return levels;
}

bool IsTextureFormat(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

}  // namespace

void SetTextureFreedHook(TextureFreedHook hook) {
    g_textureFreed = hook;
}

void SetBufferFreedHook(BufferFreedHook hook) {
    g_bufferFreed = hook;
}

// ------------------------------------------------------------------ texture

Texture* Texture::Make(UINT width, UINT height, UINT levels, D3DFORMAT format, DWORD usage,
                       D3DPOOL pool, HRESULT* result) {
    *result = D3DERR_INVALIDCALL;
    // The size limit also bounds the chain: 8192 gives at most 14 levels, which fit the 32 bits of
    // dirtyLevels_.
    if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize)
        return nullptr;
    if (!IsTextureFormat(format)) return nullptr;
    UINT chain = FullChainLength(width, height);
    // Zero asks for the full chain, and a larger request is cut to it: 10 levels for an 8x2
    // texture become 4.
    if (levels == 0 || levels > chain) levels = chain;
    Texture* texture = new (std::nothrow) Texture();
    if (!texture) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    try {
        texture->levels_.resize(levels);
        for (UINT l = 0; l < levels; ++l) {
            Level& level = texture->levels_[l];
            level.width = std::max(1u, width >> l);
            level.height = std::max(1u, height >> l);
            level.texels.assign(size_t(level.width) * level.height, 0u);
        }
    } catch (const std::bad_alloc&) {
        // Either the level list or a level's texels may have failed to allocate. Release drops the
        // only reference and so deletes the half-built texture; its gpuName is still 0, so no hook
        // runs.
        texture->Release();
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    texture->format_ = format;
    texture->usage_ = usage;
    texture->pool_ = pool;
    // All levels start dirty over their full height, so a backend's first upload takes in the
    // whole texture.
    for (UINT l = 0; l < levels; ++l) texture->MarkDirty(int(l));
    *result = D3D_OK;
    return texture;
}

Texture::~Texture() {
    // The hook gets only the name, as the texture itself is already being destroyed.
    if (gpuName && g_textureFreed) g_textureFreed(gpuName);
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levels_.size() || !desc) return D3DERR_INVALIDCALL;
    const Level& l = levels_[level];
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage_;
    desc->Pool = pool_;
    // Both formats Make accepts use 4 bytes a texel.
    desc->Size = l.width * l.height * 4;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = l.width;
    desc->Height = l.height;
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    if (level >= levels_.size() || !locked) return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    // A level takes one lock at a time, but different levels may be locked together.
    if (l.locked) return D3DERR_INVALIDCALL;
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(l.width) ||
            rect->bottom > LONG(l.height) || rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        // Counted in texels, not bytes. In a level 64 wide, left 3 and top 2 give 2 * 64 + 3 = 131
        // texels, while Pitch is 256 bytes.
        offset = size_t(rect->top) * l.width + size_t(rect->left);
    }
    l.locked = true;
    // Only the rows of the rectangle are remembered; its columns are dropped, so changes are
    // tracked as whole rows.
    l.lockTop = rect ? UINT(rect->top) : 0;
    l.lockBottom = rect ? UINT(rect->bottom) : l.height;
    locked->pBits = l.texels.data() + offset;
    locked->Pitch = INT(l.width * 4);
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
    if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    l.locked = false;
    // Marked at unlock rather than at lock, since the caller writes in between. The rows count as
    // changed even if nothing was written.
    MarkDirtyRows(int(level), l.lockTop, l.lockBottom);
    return D3D_OK;
}

void Texture::MarkDirtyRows(int level, UINT top, UINT bottom) {
    Level& l = levels_[level];
    uint32_t bit = 1u << level;
    // A clear bit means the stored range is left over from earlier and must be replaced, not
    // widened. With the bit set the ranges merge into one span: rows 2 to 5 and then 10 to 12
    // become 2 to 12, unchanged rows included.
    if (dirtyLevels_ & bit) {
        l.dirtyTop = std::min(l.dirtyTop, top);
        l.dirtyBottom = std::max(l.dirtyBottom, bottom);
    } else {
        l.dirtyTop = top;
        l.dirtyBottom = bottom;
    }
    dirtyLevels_ |= bit;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    *surface = Surface::OfTextureLevel(this, level);
    // Each call makes a new surface holding one reference for the caller, so asking twice for one
    // level gives two objects. On a bad level or lack of memory the caller's pointer is null.
    return *surface ? D3D_OK : E_OUTOFMEMORY;
}

Texture* AsTexture(IDirect3DBaseTexture8* texture) {
    return dynamic_cast<Texture*>(texture);
}

// ------------------------------------------------------------------ surface

Surface* Surface::OfTextureLevel(Texture* texture, UINT level) {
    Surface* surface = new (std::nothrow) Surface();
    if (!surface) return nullptr;
    // Taken only once the surface exists, and given back in its destructor. This keeps the texture
    // alive while a surface on it is held, even after the texture's other users let go.
    texture->AddRef();
    surface->texture_ = texture;
    surface->level_ = level;
    surface->width_ = texture->LevelAt(int(level)).width;
    surface->height_ = texture->LevelAt(int(level)).height;
    return surface;
}

Surface* Surface::OfBackBuffer(UINT width, UINT height) {
    Surface* surface = new (std::nothrow) Surface();
    if (!surface) return nullptr;
    // texture_ stays null, which is how the other methods recognise a back buffer and refuse to
    // lock it.
    surface->width_ = width;
    surface->height_ = height;
    return surface;
}

Surface::~Surface() {
    if (texture_) texture_->Release();
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = texture_ ? texture_->Format() : D3DFMT_X8R8G8B8;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = texture_ ? 0 : D3DUSAGE_RENDERTARGET;
    desc->Pool = texture_ ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
    desc->Size = width_ * height_ * 4;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = width_;
    desc->Height = height_;
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!texture_) return D3DERR_INVALIDCALL;
    return texture_->LockRect(level_, locked, rect, flags);
}

HRESULT Surface::UnlockRect() {
    if (!texture_) return D3DERR_INVALIDCALL;
    return texture_->UnlockRect(level_);
}

HRESULT CopySurface(IDirect3DSurface8* source, IDirect3DSurface8* dest) {
    auto* from = dynamic_cast<Surface*>(source);
    auto* to = dynamic_cast<Surface*>(dest);
    // The casts give null for a null pointer or a foreign surface, and back buffers have no texels
    // to copy, so all of these are refused.
    if (!from || !to || !from->TextureOf() || !to->TextureOf()) return D3DERR_INVALIDCALL;
    Texture::Level& a = from->TextureOf()->LevelAt(int(from->LevelOf()));
    Texture::Level& b = to->TextureOf()->LevelAt(int(to->LevelOf()));
    if (a.width != b.width || a.height != b.height) return D3DERR_INVALIDCALL;
    // Copying a level onto itself skips memcpy, which does not allow overlapping ranges. Equal
    // width and height mean equal texel counts, so the source's size suits the destination too.
    if (&a != &b) std::memcpy(b.texels.data(), a.texels.data(), a.texels.size() * 4);
    to->TextureOf()->MarkDirty(int(to->LevelOf()));
    return D3D_OK;
}

// ------------------------------------------------------------------ buffers

Buffer::~Buffer() {
    if (gpuName && g_bufferFreed) g_bufferFreed(gpuName);
}

HRESULT Buffer::LockBytes(UINT offset, UINT size, BYTE** data) {
    // A second lock is refused before the caller's pointer is touched; a bad range, checked later,
    // leaves it null.
    if (!data || locked) return D3DERR_INVALIDCALL;
    *data = nullptr;
    // Subtracting avoids 32-bit wraparound: offset 4 plus size 4294967294 would wrap to 2 and pass
    // a plain sum test. The first test keeps the subtraction from going below zero.
    if (offset > bytes.size() || size > bytes.size() - offset) return D3DERR_INVALIDCALL;
    locked = true;
    *data = bytes.data() + offset;
    return D3D_OK;
}

HRESULT Buffer::UnlockBytes() {
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    // Goes up on each successful unlock, written to or not, so a copy that noted an older number
    // can be seen to be out of date.
    ++generation;
    return D3D_OK;
}

VertexBuffer* VertexBuffer::Make(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                 HRESULT* result) {
    *result = D3DERR_INVALIDCALL;
    if (length == 0 || length > kMaxBufferBytes) return nullptr;
    VertexBuffer* buffer = new (std::nothrow) VertexBuffer();
    try {
        // The allocation may have returned null, so it is tested first. The handler is therefore
        // reached only with a real buffer, and both kinds of failure meet in the check below.
        if (buffer) buffer->bytes.assign(length, 0);
    } catch (const std::bad_alloc&) {
        buffer->Release();
        buffer = nullptr;
    }
    if (!buffer) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    buffer->usage = usage;
    buffer->pool = pool;
    buffer->fvf = fvf;
    *result = D3D_OK;
    return buffer;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_UNKNOWN;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->Size = UINT(bytes.size());
    desc->FVF = fvf;
    return D3D_OK;
}

IndexBuffer* IndexBuffer::Make(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               HRESULT* result) {
    *result = D3DERR_INVALIDCALL;
    // Only 16-bit indices are accepted, so the format is not stored and GetDesc can report it as a
    // constant.
    if (length == 0 || length > kMaxBufferBytes || format != D3DFMT_INDEX16) return nullptr;
    IndexBuffer* buffer = new (std::nothrow) IndexBuffer();
    try {
        // Fails the same way as in VertexBuffer::Make: a null buffer skips the fill, and a failed
        // fill releases the object.
        if (buffer) buffer->bytes.assign(length, 0);
    } catch (const std::bad_alloc&) {
        buffer->Release();
        buffer = nullptr;
    }
    if (!buffer) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    buffer->usage = usage;
    buffer->pool = pool;
    *result = D3D_OK;
    return buffer;
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_INDEX16;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->Size = UINT(bytes.size());
    return D3D_OK;
}

}  // namespace I3D::D3D

D3DCOLOR D3DCOLOR_COLORVALUE(float r, float g, float b, float a) {
    auto byte = [](float v) {
        // Clamping first keeps each channel within a byte. The added half rounds to nearest: 0.5
        // becomes 127.5 + 0.5 = 128, and 1 stays 255.
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        return uint32_t(v * 255.0f + 0.5f);
    };
    return D3DCOLOR_ARGB(byte(a), byte(r), byte(g), byte(b));
}

UINT D3DFVFSize(DWORD fvf) {
    UINT size = 0;
    // Position is compared under its mask because the position kinds are codes sharing bits, not
    // separate flags.
    if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZ) size += 12;
    if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW) size += 16;
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    // Counts two floats for each texture coordinate set. Position, normal and two sets give 12 +
    // 12 + 16 = 40 bytes.
    size += 8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    return size;
}
