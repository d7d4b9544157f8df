#include "engine/resources/model.h"

#include <cstring>

#include "engine/core/data_path.h"
#include "engine/core/step_guard.h"
#include "engine/core/text_format.h"

namespace I3D {

namespace {

// The ".kxm" reader takes a path that ends in ".kxm" with that text nowhere
// earlier; letter case counts.
// ".kxm" at the end and nowhere earlier, in any letter case: data copied
// from a case-insensitive file system keeps its models.
bool IsKxmPath(const char* path) {
    std::string_view p(path);
    if (p.size() < 4 || !EqualsNoCase(p.substr(p.size() - 4), ".kxm")) return false;
    for (size_t i = 0; i + 4 < p.size(); ++i)
        if (EqualsNoCase(p.substr(i, 4), ".kxm")) return false;
    return true;
}

template <class Buffer>
void ReleaseBuffer(Buffer*& buffer) {
    if (buffer) buffer->Release();
    buffer = nullptr;
}

}  // namespace

Vector3 FaceNormal(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
    return Normalize(Cross(p0 - p1, p2 - p1));
}

Model::Model() = default;

Model::~Model() {
    ReleaseBuffers();
}

void Model::ReleaseBuffers() {
    ReleaseBuffer(vertexBuffer_);
    ReleaseBuffer(indexBuffer_);
    uploadedTo_ = 0;
}

void Model::Create(const RenderContext& context, const char* path) {
    IEX::Stepped("Model::Create#LoadModel#%d", [&](int& step) {
        step = 1;
        LoadModel(context, path);
    });
}

// The readers' step texts ("Model::LoadModel#0") say where reading stopped,
// not in which file: the file's name is appended unless the text has it.
void Model::LoadModel(const RenderContext& context, const char* path) {
    try {
        if (path && IsKxmPath(path)) {
            LoadKxmFile(path);
        } else {
            LoadXFile(path);
        }
    } catch (const IEX::TextException& e) {
        if (!path || std::string_view(e.Text()).find(path) != std::string_view::npos) throw;
        throw IEX::TextException(std::string(e.Text()) + ": " + path);
    }
    Upload(context.device);
}

std::optional<std::string> Model::TexturePath() const {
    if (textureName.empty()) return std::nullopt;
    return JoinDataPath("Textures", textureName.view());
}

namespace {

// A new managed buffer holding bytes, or null when the device cannot make
// or fill one: a buffer is never left with undefined contents.
template <class Buffer, class CreateFn>
Buffer* MakeBuffer(const void* bytes, UINT size, CreateFn create) {
    Buffer* buffer = nullptr;
    create(size, &buffer);
    if (!buffer) return nullptr;
    BYTE* data = nullptr;
    if (FAILED(buffer->Lock(0, 0, &data, 0)) || !data) {
        buffer->Release();
        return nullptr;
    }
    std::memcpy(data, bytes, size);
    buffer->Unlock();
    return buffer;
}

}  // namespace

void Model::Upload(IDirect3DDevice8* device) {
    ReleaseBuffers();
    if (!device) return;
    uploadedTo_ = device->GetGeneration();
    if (vertices_.Count() > 0) {
        vertexBuffer_ = MakeBuffer<IDirect3DVertexBuffer8>(
            vertices_.Data(), UINT(vertices_.Count()) * sizeof(ModelVertex),
            [&](UINT size, IDirect3DVertexBuffer8** out) {
                device->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, kModelVertexFormat,
                                           D3DPOOL_MANAGED, out);
            });
    }
    if (indices_.Count() > 0) {
        indexBuffer_ = MakeBuffer<IDirect3DIndexBuffer8>(
            indices_.Data(), UINT(indices_.Count()) * sizeof(uint16_t),
            [&](UINT size, IDirect3DIndexBuffer8** out) {
                device->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                          out);
            });
    }
}

void Model::Render(const RenderContext& context) {
    IDirect3DDevice8* device = context.device;
    if (!device) return;
    // A new device (not a reset) gets the geometry again from the CPU copy.
    if (uploadedTo_ != device->GetGeneration()) Upload(device);
    if (!vertexBuffer_ || !indexBuffer_) return;
    device->SetVertexShader(kModelVertexFormat);
    device->SetStreamSource(0, vertexBuffer_, sizeof(ModelVertex));
    device->SetIndices(indexBuffer_, 0);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(vertices_.Count()), 0,
                                 UINT(indices_.Count() / 3));
}

void Model::BeginBatch(const RenderContext& context) {
    IDirect3DDevice8* device = context.device;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_ALPHAREF, 96);
}

void Model::EndBatch(const RenderContext& context) {
    IDirect3DDevice8* device = context.device;
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

}  // namespace I3D
