// Cost of the Direct3D layer on the gl backend (run under a display; Mesa's
// software renderer under Xvfb is the reference): an empty frame, and a
// frame of 1,000 small indexed draws with texture, blend and transform
// changes between them. "per_draw" is the frame's CPU time divided by its
// draws. The software renderer spends most of a state change itself (a new
// rasteriser state per change), so the variants tell the changes apart.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/window/win_window.h"

namespace {

struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

struct Scene {
    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    IDirect3DTexture8* textures[2] = {};

    bool Open(I3D::PlatformBackend backend) {
        I3D::SelectPlatformBackend(backend);
        WNDCLASSA c;
        c.lpfnWndProc = Procedure;
        c.lpszClassName = "DeviceBench";
        RegisterClassA(&c);
        window = CreateWindowExA(0, "DeviceBench", "DeviceBench", WS_OVERLAPPEDWINDOW, 0, 0, 800,
                                 600, nullptr, nullptr, nullptr, nullptr);
        if (!window) return false;
        ShowWindow(window, SW_SHOWNORMAL);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        if (!d3d) return false;
        D3DPRESENT_PARAMETERS p;
        p.Windowed = TRUE;
        p.hDeviceWindow = window;
        p.BackBufferWidth = 800;
        p.BackBufferHeight = 600;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D16;
        if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &p, &device)))
            return false;
        MakeGeometry();
        return true;
    }

    void MakeGeometry() {
        // 1,000 quads of 4 x 4 pixels in a grid; one buffer, one base per quad.
        std::vector<Vertex> v;
        for (int i = 0; i < 1000; ++i) {
            float x = -0.95f + float(i % 40) * 0.048f, y = -0.9f + float(i / 40) * 0.07f;
            float s = 0.01f;
            v.push_back({x, y + s, 0.5f, 0, 0, -1, 0, 0});
            v.push_back({x + s, y + s, 0.5f, 0, 0, -1, 1, 0});
            v.push_back({x, y, 0.5f, 0, 0, -1, 0, 1});
            v.push_back({x + s, y, 0.5f, 0, 0, -1, 1, 1});
        }
        device->CreateVertexBuffer(UINT(v.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, 0x112,
                                   D3DPOOL_MANAGED, &vb);
        BYTE* p = nullptr;
        vb->Lock(0, 0, &p, 0);
        std::memcpy(p, v.data(), v.size() * sizeof(Vertex));
        vb->Unlock();
        device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
        ib->Lock(0, 0, &p, 0);
        const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(p, idx, sizeof idx);
        ib->Unlock();
        for (int t = 0; t < 2; ++t) {
            device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t]);
            D3DLOCKED_RECT r;
            textures[t]->LockRect(0, &r, nullptr, 0);
            for (int i = 0; i < 256; ++i)
                static_cast<uint32_t*>(r.pBits)[i] = t ? 0xFF20C040 : 0x80FFFFFF;
            textures[t]->UnlockRect(0);
        }
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetVertexShader(0x112);
        device->SetStreamSource(0, vb, sizeof(Vertex));
    }

    // textureRun and blendRun: draws in a row that share a texture and a
    // blend state (1 changes them at every draw).
    void Frame(int draws, bool changes = true, int textureRun = 1, int blendRun = 2) {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x0040B0FF, 1, 0);
        for (int i = 0; i < draws; ++i) {
            if (!changes) {
                device->SetIndices(ib, UINT(i * 4));
                device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
                continue;
            }
            device->SetTexture(0, textures[(i / textureRun) & 1]);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, ((i / blendRun) & 1) ? TRUE : FALSE);
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            D3DMATRIX world = D3DMATRIX::Translation(0, 0, float(i % 7) * 0.01f);
            device->SetTransform(D3DTS_WORLD, &world);
            device->SetIndices(ib, UINT(i * 4));
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }

    ~Scene() {
        for (auto* t : textures)
            if (t) t->Release();
        if (ib) ib->Release();
        if (vb) vb->Release();
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (window) DestroyWindow(window);
        UnregisterClassA("DeviceBench", nullptr);
    }
};

void Run(benchmark::State& state, I3D::PlatformBackend backend, int draws, bool changes = true,
         int textureRun = 1, int blendRun = 2) {
    Scene scene;
    if (!scene.Open(backend)) {
        state.SkipWithError("no display or device");
        return;
    }
    scene.Frame(draws);  // first upload of the textures
    if (!changes) scene.device->SetTexture(0, scene.textures[0]);
    for (auto _ : state) scene.Frame(draws, changes, textureRun, blendRun);
    if (draws > 0)
        state.counters["per_draw"] =
            benchmark::Counter(double(state.iterations()) * draws,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GlEmptyFrame(benchmark::State& state) {
    Run(state, I3D::PlatformBackend::Gl, 0);
}
void BM_GlThousandDraws(benchmark::State& state) {
    Run(state, I3D::PlatformBackend::Gl, 1000);
}
// A frame as the scene draws it: a new world matrix for every draw, the
// texture changing every 8 draws and blending every 100.
void BM_GlThousandDrawsBatched(benchmark::State& state) {
    Run(state, I3D::PlatformBackend::Gl, 1000, true, 8, 100);
}
// The same draws without any state change between them: what the
// renderer itself costs per draw.
void BM_GlThousandDrawsOneState(benchmark::State& state) {
    Run(state, I3D::PlatformBackend::Gl, 1000, false);
}
void BM_HeadlessThousandDraws(benchmark::State& state) {
    Run(state, I3D::PlatformBackend::Headless, 1000);
}

BENCHMARK(BM_GlEmptyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlThousandDraws)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlThousandDrawsBatched)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlThousandDrawsOneState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeadlessThousandDraws)->Unit(benchmark::kMicrosecond);

}  // namespace
