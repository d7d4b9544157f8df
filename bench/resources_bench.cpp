// Loading costs of the resources: a 256 x 256 24-bit texture with its alpha
// image and full mip chain on the headless device (the CPU work every load
// does), and parsing a 5,000-face DirectX text model.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/model.h"
#include "engine/resources/texture_manager.h"

namespace {

namespace fs = std::filesystem;

void PutU32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}

std::string Bitmap24(int side, int seed) {
    size_t row = (size_t(side) * 3 + 3) & ~size_t(3);
    std::string file(54, '\0');
    file[0] = 'B';
    file[1] = 'M';
    PutU32(file, 10, 54);
    PutU32(file, 14, 40);
    PutU32(file, 18, uint32_t(side));
    PutU32(file, 22, uint32_t(side));
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < side; ++y) {
        std::string bytes(row, '\0');
        for (size_t i = 0; i < size_t(side) * 3; ++i)
            bytes[i] = char((i * 7 + size_t(y) * seed) & 0xFF);
        file += bytes;
    }
    return file;
}

std::string XModel(int faces) {
    std::string text = "xof 0303txt 0032\nFrame body {\n FrameTransformMatrix {\n";
    text += "  1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,2.5,0.0,1.0;;\n }\n";
    int positions = faces + 2;
    text += " Mesh hull {\n  " + std::to_string(positions) + ";\n";
    for (int i = 0; i < positions; ++i) {
        text += "  " + std::to_string(i % 97) + ".25;" + std::to_string(i % 13) + ".5;-" +
                std::to_string(i % 31) + ".125;" + (i + 1 < positions ? ",\n" : ";\n");
    }
    text += "  " + std::to_string(faces) + ";\n";
    for (int f = 0; f < faces; ++f) {
        text += "  3;" + std::to_string(f) + "," + std::to_string(f + 1) + "," +
                std::to_string(f + 2) + (f + 1 < faces ? ";,\n" : ";;\n");
    }
    text += "  MeshTextureCoords {\n   " + std::to_string(positions) + ";\n";
    for (int i = 0; i < positions; ++i)
        text += "   0.5;0.25;" + std::string(i + 1 < positions ? ",\n" : ";\n");
    text +=
        "  }\n  MeshMaterialList { 1; 1; 0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; "
        "0.0;0.0;0.0;; TextureFilename { \"hull.bmp\"; } } }\n }\n}\n";
    return text;
}

class Workspace {
  public:
    Workspace() : previous_(fs::current_path()) {
        std::string pattern = (fs::temp_directory_path() / "korvex-bench-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        fs::current_path(root_);
        fs::create_directories("Textures");
        fs::create_directories("Models");
        Write("Textures/Rock.bmp", Bitmap24(256, 3));
        Write("Textures/Rock_alpha.bmp", Bitmap24(256, 5));
        Write("Models/hull.x", XModel(5000));
    }
    ~Workspace() {
        fs::current_path(previous_);
        fs::remove_all(root_);
    }

  private:
    static void Write(const char* path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    fs::path previous_, root_;
};

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

void BM_LoadTexture256WithAlphaAndMips(benchmark::State& state) {
    Workspace workspace;
    I3D::UseHeadlessPlatform();
    WNDCLASSA c;
    c.lpfnWndProc = Procedure;
    c.lpszClassName = "ResourcesBench";
    RegisterClassA(&c);
    HWND window = CreateWindowExA(0, "ResourcesBench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                  nullptr, nullptr, nullptr, nullptr);
    IDirect3D8* d3d = I3D::CreateHeadlessDirect3D();
    D3DPRESENT_PARAMETERS params;
    params.Windowed = TRUE;
    params.hDeviceWindow = window;
    IDirect3DDevice8* device = nullptr;
    d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device);
    for (auto _ : state) {
        IDirect3DTexture8* texture = I3D::TextureManager::Load(
            device, "Textures\\Rock.bmp", nullptr,
            I3D::AlphaCCBilinearOptimize | I3D::MipMapIgnoreAlpha0 | I3D::MipMapAlpha60);
        benchmark::DoNotOptimize(texture);
        texture->Release();
    }
    device->Release();
    d3d->Release();
    DestroyWindow(window);
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_LoadTexture256WithAlphaAndMips)->Unit(benchmark::kMillisecond);

void BM_ParseXModel5000Faces(benchmark::State& state) {
    Workspace workspace;
    for (auto _ : state) {
        I3D::Model model;
        model.LoadModel(I3D::RenderContext(), "Models\\hull.x");
        benchmark::DoNotOptimize(model.Vertices().Data());
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_ParseXModel5000Faces)->Unit(benchmark::kMillisecond);

}  // namespace
