// Cost of drawing a battle's particle effects: 2,000 visible effects of the
// shipped library (every texture of it) spread in front of the camera,
// aged and moved between frames (not timed), then ordered and drawn by the
// effect renderer. On the headless device the figure is the renderer's own
// CPU time (target 2 ms per frame); on the gl device (Mesa's software
// renderer under Xvfb) the frame includes clearing and presenting, so its
// rate is the frame rate of such a scene. Runs from the run folder (KORVEX_RUN_DIR or the current
// directory), where the library and textures are.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/effects/particle_effect.h"
#include "engine/effects/particle_effect_type.h"
#include "engine/effects/particle_fx_renderer.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/render_context.h"
#include "engine/resources/texture_manager.h"

namespace {

constexpr int kEffects = 2000;

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

struct EffectScene {
    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    I3D::RenderContext context;
    I3D::ParticleEffectLibrary library;
    I3D::ParticleFXRenderer renderer;
    std::vector<std::unique_ptr<I3D::ParticleEffect>> effects;
    float now = 0;

    bool Open(I3D::PlatformBackend backend) {
        if (const char* run = std::getenv("KORVEX_RUN_DIR")) {
            if (chdir(run) != 0) return false;
        }
        I3D::SelectPlatformBackend(backend);
        WNDCLASSA c;
        c.lpfnWndProc = Procedure;
        c.lpszClassName = "EffectBench";
        RegisterClassA(&c);
        window = CreateWindowExA(0, "EffectBench", "EffectBench", WS_OVERLAPPEDWINDOW, 0, 0, 800,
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
        context.device = device;
        context.view = I3D::Matrix4::Translation(0, -20, 150);
        context.projection = I3D::Matrix4::Diagonal(1.3f, 1.73f, 1.0f, 0);
        context.projection.m[2][3] = 1;
        context.projection.m[3][2] = -1;
        context.viewProjection = context.view * context.projection;
        library.Load();
        renderer.Create(&context, &library, nullptr);
        device->SetTransform(D3DTS_PROJECTION, &context.projection);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);  // the game's culling
        MakeEffects();
        return true;
    }

    // Types 1 to 8 (muzzle flashes, smoke, dust, trails, blasts, splashes)
    // at random places of a 200 x 60 x 200 box, at random points of their
    // lives.
    void MakeEffects() {
        I3D::SeedRandom(7);
        for (int i = 0; i < kEffects; ++i) {
            auto e = std::make_unique<I3D::ParticleEffect>();
            I3D::ParticleEffectCreateInfo info;
            info.position = {float(I3D::Random() % 200 - 100), float(I3D::Random() % 60),
                             float(I3D::Random() % 200 - 100)};
            info.renderer = &renderer;
            info.type = 1 + i % 8;
            info.library = &library;
            info.startTime = -float(I3D::Random() % 1000) * 0.001f;
            e->Create(info);
            e->SetVisible(true);
            effects.push_back(std::move(e));
        }
    }

    void Step() {
        now += 1.0f / 60.0f;
        for (auto& e : effects) {
            e->Update(now, 1.0f / 60.0f);
            if (e->Age() >= 1.0f) e->Restart(now);
        }
    }

    void Close() {
        effects.clear();
        I3D::TextureManager::ReleaseAll();
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (window) DestroyWindow(window);
        UnregisterClassA("EffectBench", nullptr);
        device = nullptr;
        d3d = nullptr;
        window = nullptr;
    }
};

void Frames(benchmark::State& state, I3D::PlatformBackend backend, bool present) {
    EffectScene scene;
    if (!scene.Open(backend)) {
        state.SkipWithError("no device (the gl variant needs a display)");
        scene.Close();
        return;
    }
    I3D::HeadlessRecord* record = I3D::HeadlessRecordOf(scene.device);
    for (auto _ : state) {
        // Ageing and moving the effects is the world's physics, not drawing;
        // the headless device's draw log is emptied as no game reads it.
        state.PauseTiming();
        scene.Step();
        if (record) record->ClearLog();
        state.ResumeTiming();
        if (present) {
            scene.device->BeginScene();
            scene.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f,
                                0);
        }
        scene.renderer.Render(scene.context);
        if (present) {
            scene.device->EndScene();
            scene.device->Present(nullptr, nullptr, nullptr, nullptr);
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        }
    }
    state.counters["effects"] = double(scene.renderer.Count());
    state.counters["textures"] = double(scene.renderer.Textures().Count());
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    scene.Close();
}

void BM_EffectsHeadless(benchmark::State& state) {
    Frames(state, I3D::PlatformBackend::Headless, false);
}
BENCHMARK(BM_EffectsHeadless)->Unit(benchmark::kMillisecond);

void BM_EffectsGlFrame(benchmark::State& state) {
    Frames(state, I3D::PlatformBackend::Gl, true);
}
BENCHMARK(BM_EffectsGlFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
