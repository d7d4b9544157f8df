// The scene engine's costs at a mission start and per frame: terrain
// generation, patch textures, the visibility pass and a drawn frame of the
// landscape (gl backend; skipped without a display).

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/ini_loader.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"
#include "engine/scene/quad_tree.h"
#include "engine/scene/terrain.h"
#include "engine/scene/terrain_painter.h"

namespace {

using namespace I3D;

// Hard-coded input, so every run generates the land from the same description and timings stay
// comparable. Changing a row changes the work that all the terrain benchmarks measure.
std::vector<TerrainRegion> Regions() {
    return {
        {0, -1000, -1000, 1000, -1000, -1000, 1000},
        {1, 300, 300, 900, 250, 650, 900},
        {2, -900, 200, -400, 300, -700, 800},
        {3, 500, -900, 950, -800, 800, -350},
        {4, -300, -300, 0, -250, -150, 50},
        {5, -850, -850, -350, -800, -600, -350},
        {6, -60, -20, 160, 20, 40, 220},
    };
}

// Each row is an id and two end points as x, z pairs. Ways 1 and 2 cross near x = -119, z = 556,
// which is inside the patch x -256..0, z 512..768 that the single-patch benchmarks use. Moving
// either way can leave that patch with less to paint.
std::vector<TerrainWay> Ways() {
    return {{0, -900, 0, 900, 100},
            {1, -200, -900, -100, 900},
            {2, -1000, 600, 1000, 500},
            {7, 200, 200, 300, 350}};
}

// The size 2048 must agree with the 2048 given to QuadTreeDesc and with the 8 x 8 grid of 256-unit
// patches, which runs from -1024 to 1024.
void CreateTerrain(Terrain& terrain) {
    auto regions = Regions();
    auto ways = Ways();
    terrain.Create(256, 256, 64, 64, 2048, ways.data(), int(ways.size()), regions.data(),
                   int(regions.size()), 4711);
}

// Builds an uncompressed 24-bit BMP in memory: 14 bytes of file header, 40 of info header, then
// the pixel rows. Header fields that are not written keep the zero fill, which also marks the file
// as uncompressed.
std::string Bitmap(int side, uint32_t rgb) {
    // BMP rows are padded to a multiple of four bytes. A side of 5 needs 15 bytes and gets (15 +
    // 3) & ~3 = 16; sides 16 and 64 come out at 48 and 192 with no padding.
    int rowBytes = (side * 3 + 3) & ~3;
    std::string file(54 + size_t(rowBytes) * side, '\0');
    // Writes the lowest byte first, as BMP requires, whatever the byte order of the machine.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    file[0] = 'B', file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(side));
    put32(22, uint32_t(side));
    file[26] = 1, file[28] = 24;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            size_t at = 54 + size_t(y) * rowBytes + 3 * size_t(x);
            // A repeating pattern from -4 to 4 keeps the picture from being one flat colour: pixel
            // (1, 0) gives 7 - 4 = 3, pixel (1, 1) gives 20 % 9 - 4 = -2.
            int grain = ((x * 7 + y * 13) % 9) - 4;
            // The lowest byte of rgb goes first because BMP stores blue, green, red: 0x2060C0
            // starts with C0. Without the clamp a channel near 0 or 255 would wrap round when the
            // grain is added.
            for (int c = 0; c < 3; ++c)
                file[at + c] = char(std::clamp(int((rgb >> (8 * c)) & 0xFF) + grain, 0, 255));
        }
    return file;
}

// A working directory with every texture the scene requests.
struct DataFolder {
    // Textures are looked up relative to the working directory, so the constructor moves there.
    // The old directory is saved first, for the destructor to return to.
    DataFolder() {
        previous = std::filesystem::current_path();
        root = std::filesystem::temp_directory_path() / "korvex_scene_bench";
        std::filesystem::create_directories(root / "Textures");
        std::filesystem::current_path(root);
        // Indexed by ground texture number below, so kGroundTextureCount must not exceed the five
        // entries.
        const uint32_t colours[5] = {0x304050, 0xD0B070, 0xE8DCA0, 0x707070, 0x408030};
        for (int i = 0; i < kGroundTextureCount; ++i) {
            std::string name = kGroundTextureNames[i] + 9;  // after "Textures\"
            // The stream is a temporary, so the file is flushed and closed at the end of the
            // statement, before the engine can open it.
            std::ofstream(root / "Textures" / name, std::ios::binary) << Bitmap(64, colours[i]);
        }
        std::ofstream(root / "Textures" / "Water.bmp", std::ios::binary) << Bitmap(64, 0x2060C0);
        std::ofstream(root / "Textures" / "TerrainDetail.bmp", std::ios::binary)
            << Bitmap(64, 0x808080);
        std::ofstream(root / "Textures" / "Terrain.bmp", std::ios::binary) << Bitmap(16, 0x808080);
        // The options come from text in memory instead of an ini file, and name the Terrain.bmp
        // written just above.
        TextureOptions::Use(IniLoader::FromText("[Terrain]\nFile=Textures\\Terrain.bmp\n"));
    }
    // The benchmarks declare the folder before the Device, so this runs after the device is gone.
    // The files stay on disk and the next run overwrites them.
    ~DataFolder() {
        TextureManager::ReleaseAll();
        std::filesystem::current_path(previous);
    }
    std::filesystem::path previous, root;
};

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// A window, a Direct3D object and a device on the chosen backend, released together. On the gl
// backend device can stay null, so users of that backend check it before drawing.
struct Device {
    explicit Device(PlatformBackend backend) {
        // The backend is selected before the window is created, since the window calls go through
        // it; gl also needs its video started by then.
        SelectPlatformBackend(backend);
        if (backend == PlatformBackend::Gl) StartPlatformVideo();
        WNDCLASSA c{};
        c.lpfnWndProc = Procedure;
        c.lpszClassName = "SceneBench";
        RegisterClassA(&c);
        window = CreateWindowExA(0, "SceneBench", "scene", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                                 nullptr, nullptr, nullptr, nullptr);
        d3d = backend == PlatformBackend::Gl ? CreateGLDirect3D() : CreateHeadlessDirect3D();
        D3DPRESENT_PARAMETERS params;
        params.Windowed = TRUE;
        params.hDeviceWindow = window;
        params.BackBufferWidth = 800;
        params.BackBufferHeight = 600;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D16;
        // d3d may be null when no gl device can be made; device then stays null and the destructor
        // skips both.
        if (d3d)
            d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                              D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device);
        context.device = device;
    }
    // Runs from dependent to owner: textures before their device, the device before d3d, and the
    // window before its class, which cannot be unregistered while a window still uses it.
    ~Device() {
        TextureManager::ReleaseAll();
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (window) DestroyWindow(window);
        UnregisterClassA("SceneBench", nullptr);
    }
    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    RenderContext context;
};

// The view is the inverse of the camera's placement: move the world by the negated position, then
// undo yaw, then pitch. The matrices multiply row vectors, so the leftmost factor applies first.
void SetCamera(RenderContext& context, float x, float y, float z, float pitch, float yaw) {
    Matrix4 view =
        Matrix4::Translation(-x, -y, -z) * Matrix4::RotationY(-yaw) * Matrix4::RotationX(-pitch);
    Matrix4 projection;
    // The x and y scales have the ratio 4.545 / 6.061 = 0.75, which is 600 / 800, so the picture
    // is not stretched in the 800 x 600 window.
    projection.m[0][0] = 4.5454545f;
    projection.m[1][1] = 6.0606060f;
    projection.m[2][2] = 1.6666666f;
    projection.m[2][3] = 1.6666666f;
    projection.m[3][3] = 30;
    context.view = view;
    context.projection = projection;
    context.viewProjection = view * projection;
}

void BM_TerrainGeneration(benchmark::State& state) {
    // The same object is filled again in each iteration, so the timing includes replacing an
    // existing terrain.
    Terrain terrain;
    for (auto _ : state) {
        CreateTerrain(terrain);
        benchmark::DoNotOptimize(terrain.Heights().data());
    }
}
BENCHMARK(BM_TerrainGeneration)->Unit(benchmark::kMillisecond);

// The painter alone, without device or files: every ground image points to the same grey 64 x 64
// buffer, and the output buffer is allocated outside the timed loop.
void BM_PaintOnePatch(benchmark::State& state) {
    Terrain terrain;
    CreateTerrain(terrain);
    std::vector<uint32_t> ground(64 * 64, 0xFF808080u);
    GroundImage images[kGroundTextureCount];
    for (GroundImage& g : images) g = GroundImage{ground.data(), 64, 64, 64};
    std::vector<uint32_t> image(256 * 256);
    for (auto _ : state) {
        // The patch the two roads cross.
        PaintTerrainPatch(terrain, images, -256, 512, 0, 768, image.data());
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_PaintOnePatch)->Unit(benchmark::kMillisecond);

// The same patch as BM_PaintOnePatch, but through GetTexture, so the difference between the two is
// the cost of making and filling a texture.
void BM_OnePatchTexture(benchmark::State& state) {
    DataFolder folder;
    Device device(PlatformBackend::Headless);
    Terrain terrain;
    CreateTerrain(terrain);
    for (auto _ : state) {
        IDirect3DTexture8* t = terrain.GetTexture(device.context, -256, 512, 0, 768);
        // The caller owns a reference to the returned texture; without the release they would pile
        // up over the iterations.
        t->Release();
    }
}
BENCHMARK(BM_OnePatchTexture)->Unit(benchmark::kMillisecond);

// planned: the terrain is told the order first and paints ahead, a batch
// at a time on as many threads as the process has cores (real time then
// counts, not the calling thread's).
void BM_AllPatchTexturesOfAWorld(benchmark::State& state) {
    const bool planned = state.range(0) != 0;
    DataFolder folder;
    Device device(PlatformBackend::Headless);
    Terrain terrain;
    CreateTerrain(terrain);
    // 64 patches, row by row in z: the first covers -1024..-768 on both axes, the last 768..1024.
    // The plan and the requests below use this one list, so the order announced is the order asked
    // for.
    std::vector<PatchRect> rects;
    for (int pz = 0; pz < 8; ++pz)
        for (int px = 0; px < 8; ++px) {
            float x = -1024.0f + 256 * px, z = -1024.0f + 256 * pz;
            rects.push_back({x, z, x + 256, z + 256});
        }
    for (auto _ : state) {
        if (planned) terrain.PlanPatchTextures(rects);
        for (const PatchRect& r : rects)
            terrain.GetTexture(device.context, r.minX, r.minZ, r.maxX, r.maxZ)->Release();
    }
    state.counters["workers"] = double(PatchPaintAhead::Workers());
}
BENCHMARK(BM_AllPatchTexturesOfAWorld)
    ->ArgName("planned")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// One scene preparation after a camera move (level of detail, balancing,
// index lists, visible set), on the headless device.
void BM_VisibilityPass(benchmark::State& state) {
    DataFolder folder;
    Device device(PlatformBackend::Headless);
    Terrain terrain;
    CreateTerrain(terrain);
    // Declared after the terrain and the device, whose addresses it is given, so it is destroyed
    // before them.
    QuadTree tree;
    SetCamera(device.context, 0, 400, -400, 0.62831855f, 0);
    tree.Create(QuadTreeDesc{3, 7, 2048, &terrain, &device.context});
    float x = 0;
    for (auto _ : state) {
        // x climbs by 1 to 201, then jumps back to -200, so no two successive passes see the same
        // camera.
        x = x > 200 ? -200 : x + 1;
        SetCamera(device.context, x, 400, -400, 0.62831855f, 0);
        tree.Create(&device.context);
    }
}
BENCHMARK(BM_VisibilityPass)->Unit(benchmark::kMicrosecond);

// A drawn frame of the landscape at 800 x 600 on the gl backend (Mesa's
// software renderer under Xvfb), the camera moving every frame.
void BM_DrawnFrame(benchmark::State& state) {
    bool moving = state.range(0) != 0;
    DataFolder folder;
    Device device(PlatformBackend::Gl);
    if (!device.device) {
        state.SkipWithError("no gl device (run under scripts/with-display)");
        return;
    }
    Terrain terrain;
    CreateTerrain(terrain);
    QuadTree tree;
    SetCamera(device.context, 0, 400, -400, 0.62831855f, 0);
    tree.Create(QuadTreeDesc{3, 7, 2048, &terrain, &device.context});
    IDirect3DDevice8* d = device.device;
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    for (DWORD stage = 0; stage < 2; ++stage) {
        d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        d->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    }
    D3DMATERIAL8 material;
    material.Diffuse = material.Ambient = D3DCOLORVALUE{1, 1, 1, 1};
    d->SetMaterial(&material);
    d->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_ARGB(80, 80, 80, 80));
    D3DLIGHT8 light;
    light.Diffuse = D3DCOLORVALUE{0.7f, 0.6f, 0.3f, 1};
    light.Direction = Vector3(1, -0.5f, 1);
    d->SetLight(1, &light);
    d->LightEnable(1, TRUE);
    float x = 0;
    for (auto _ : state) {
        if (moving) {
            x = x > 100 ? -100 : x + 0.5f;
            SetCamera(device.context, x, 400, -400, 0.62831855f, 0);
            // Without this the tree would redraw the scene prepared for the previous camera
            // position.
            tree.Invalidate();
        }
        // SetCamera changes only the context, so the matrices must also be handed to the device.
        d->SetTransform(D3DTS_VIEW, &device.context.view);
        d->SetTransform(D3DTS_PROJECTION, &device.context.projection);
        d->BeginScene();
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF6080A0u, 1.0f, 0);
        tree.Render(&device.context);
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Argument 1: the camera moves every frame (the scene is prepared again);
// 0: a still camera redraws the last scene.
BENCHMARK(BM_DrawnFrame)
    ->ArgName("moving")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
