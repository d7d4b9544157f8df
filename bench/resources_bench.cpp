// Loading costs of the resources: a 256 x 256 24-bit texture with its alpha
// image and full mip chain on the headless device (the CPU work every load
// does), and parsing a 5,000-face DirectX text model. Also the ground's
// track marks: a battle's worth of edits held per patch texture and made,
// mip levels and all, once per frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/deferred_mipmaps.h"
#include "engine/resources/model.h"
#include "engine/resources/texture_manager.h"

namespace {

namespace fs = std::filesystem;

// Makes its own input files and textures, then times loading a texture, parsing a model and
// applying track marks to the ground. The two loading benchmarks first create a Workspace, which
// writes the generated files into a fresh temporary folder and makes that the current directory,
// so their relative paths resolve there until it is destroyed. The marks benchmark needs no files:
// it fills its textures in memory and times only part of each iteration by hand. Window, Direct3D
// object and device are made in that order and given up in reverse.
void PutU32(std::string& s, size_t at, uint32_t v) {
    // Lowest byte first, whatever the host's byte order: 40 becomes 28 00 00 00 in hex. It
    // overwrites bytes in place, so the string must already reach at + 4.
    for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}

std::string Bitmap24(int side, int seed) {
    // Rows of a bitmap are padded to a multiple of 4 bytes: a side of 5 needs 15 bytes and gets
    // 16, while 256 needs 768 and gets no padding.
    size_t row = (size_t(side) * 3 + 3) & ~size_t(3);
    // The pixels start right after the 14-byte file header and the 40-byte info header, hence 54.
    // Fields not set below stay zero.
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
        // The seed shifts the pattern from row to row, so images with different seeds differ from
        // row 1 on: at i = 2, y = 1, seed 3 gives 17 and seed 5 gives 19. Padding bytes stay zero.
        for (size_t i = 0; i < size_t(side) * 3; ++i)
            bytes[i] = char((i * 7 + size_t(y) * seed) & 0xFF);
        file += bytes;
    }
    return file;
}

std::string XModel(int faces) {
    std::string text = "xof 0303txt 0032\nFrame body {\n FrameTransformMatrix {\n";
    text += "  1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,2.5,0.0,1.0;;\n }\n";
    // The faces form a strip in which face f uses positions f, f + 1 and f + 2, so two more
    // positions than faces are enough. With 5000 faces the last one uses 4999, 5000 and 5001, the
    // last of 5002 positions.
    int positions = faces + 2;
    text += " Mesh hull {\n  " + std::to_string(positions) + ";\n";
    for (int i = 0; i < positions; ++i) {
        // Position 100 is written as 3.25;9.5;-7.125; and then a comma. The last entry gets a
        // second semicolon instead, which closes the list; the faces and texture coordinates below
        // end the same way.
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
        // mkdtemp writes the chosen name over the X characters, so it needs the string's own
        // writable buffer.
        root_ = mkdtemp(pattern.data());
        // Must come before the folders and files are made, since their paths are relative.
        fs::current_path(root_);
        fs::create_directories("Textures");
        fs::create_directories("Models");
        Write("Textures/Rock.bmp", Bitmap24(256, 3));
        Write("Textures/Rock_alpha.bmp", Bitmap24(256, 5));
        Write("Models/hull.x", XModel(5000));
    }
    ~Workspace() {
        // Leaves the folder before deleting it, so the process is not left in a directory that no
        // longer exists.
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
        // Gives back the reference taken in this pass; it is inside the loop, so its cost is part
        // of the figure.
        texture->Release();
    }
    device->Release();
    d3d->Release();
    DestroyWindow(window);
    // Counts the texels of the top level only, 65536 a load; the smaller mip levels are not
    // included.
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_LoadTexture256WithAlphaAndMips)->Unit(benchmark::kMillisecond);

void BM_ParseXModel5000Faces(benchmark::State& state) {
    Workspace workspace;
    for (auto _ : state) {
        // A new model each pass, so its construction and destruction are timed along with the
        // parse.
        I3D::Model model;
        model.LoadModel(I3D::RenderContext(), "Models\\hull.x");
        benchmark::DoNotOptimize(model.Vertices().Data());
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_ParseXModel5000Faces)->Unit(benchmark::kMillisecond);

// The ground of a world: 8 x 8 patch textures of 256 x 256 with full
// chains, each with its held edits. Per frame every track lays one mark a
// texel on from its last, then every patch makes its edits and mip levels.
// Between frames a walk over some megabytes stands for the rest of the
// step, which leaves less of the textures in the caches the more it
// touches; only the marks and their levels are timed.
void BM_TrackMarksOnPatches(benchmark::State& state) {
    I3D::UseHeadlessPlatform();
    WNDCLASSA c{};
    c.lpfnWndProc = Procedure;
    c.lpszClassName = "ResourcesBenchMarks";
    RegisterClassA(&c);
    HWND window = CreateWindowExA(0, "ResourcesBenchMarks", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 64,
                                  64, nullptr, nullptr, nullptr, nullptr);
    IDirect3D8* d3d = I3D::CreateHeadlessDirect3D();
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = TRUE;
    params.hDeviceWindow = window;
    IDirect3DDevice8* device = nullptr;
    d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device);
    constexpr int kSide = 8, kTexels = 256;
    std::vector<IDirect3DTexture8*> textures(kSide * kSide, nullptr);
    std::vector<I3D::DeferredMipmaps> pending(textures.size());
    for (size_t i = 0; i < textures.size(); ++i) {
        // A level count of 0 asks for the full chain, nine levels from 256 down to 1.
        device->CreateTexture(kTexels, kTexels, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                              &textures[i]);
        for (UINT level = 0; level < textures[i]->GetLevelCount(); ++level) {
            D3DSURFACE_DESC desc;
            D3DLOCKED_RECT rect;
            textures[i]->GetLevelDesc(level, &desc);
            textures[i]->LockRect(level, &rect, nullptr, 0);
            auto* texels = static_cast<uint32_t*>(rect.pBits);
            // The mask limits each byte of the subtracted value to 0x3F, so no byte borrows from
            // the next and every channel, alpha included, stays between 0xC0 and 0xFF.
            for (size_t t = 0; t < size_t(desc.Width) * desc.Height; ++t)
                texels[t] = 0xFFFFFFFFu - uint32_t(t * 2654435761u & 0x3F3F3F3Fu);
            textures[i]->UnlockRect(level);
        }
    }
    struct Track {
        float x, z, dx, dz;
    };
    I3D::RandomGenerator random(7);
    std::vector<Track> tracks(size_t(state.range(0)));
    for (Track& t : tracks) {
        // A heading in thousandths of a radian, from 0 to 6.282, just short of a full turn. Its
        // cosine and sine make a step one texel long.
        const float heading = float(random.Next() % 6283) / 1000.0f;
        t = {float(random.Next() % (kSide * kTexels)), float(random.Next() % (kSide * kTexels)),
             std::cos(heading), std::sin(heading)};
    }
    // One megabyte is 1 << 17 values of 8 bytes, so an argument of 4 gives 524288 values. With 0
    // the vector is empty and the walk does nothing.
    std::vector<uint64_t> rest(size_t(state.range(1)) << 17, 1);
    uint64_t sink = 0;
    for (auto _ : state) {
        // Touches one value in every 64 bytes, a usual cache line, and both reads and writes it.
        // The sum goes to sink, which is used after the loop so that the walk is not optimised
        // away.
        for (size_t i = 0; i < rest.size(); i += 8) sink += rest[i]++;
        const auto start = std::chrono::steady_clock::now();
        for (Track& t : tracks) {
            // Adding the ground's width of 2048 first keeps the value positive, since fmod keeps
            // the sign of its input: 0.3 with a step of -0.8 becomes 2047.5. The result is below
            // 2048, which keeps the patch index within 0 to 63.
            t.x = std::fmod(t.x + t.dx + kSide * kTexels, float(kSide * kTexels));
            t.z = std::fmod(t.z + t.dz + kSide * kTexels, float(kSide * kTexels));
            const int gx = int(t.x), gz = int(t.z);
            // Patches are numbered row by row: texel x 300, z 700 lies in column 1, row 2, so
            // patch 17, at 44, 188 within it.
            const size_t patch = size_t(gz / kTexels) * kSide + size_t(gx / kTexels);
            pending[patch].Brightness(textures[patch], gx % kTexels, gz % kTexels, -16);
        }
        // Runs after all marks of the frame are laid, so marks that share a patch are made
        // together. Patches without marks are visited too, and that cost is counted.
        for (size_t i = 0; i < textures.size(); ++i) pending[i].Apply(textures[i]);
        // The benchmark is registered with manual time, so this is the only time it reports; the
        // walk above comes before start and is left out.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    benchmark::DoNotOptimize(sink);
    for (IDirect3DTexture8* texture : textures) texture->Release();
    device->Release();
    d3d->Release();
    DestroyWindow(window);
    // Marks per iteration become marks per second, then inverted to seconds per mark: 2000 marks
    // in 1 ms give 500 ns each.
    state.counters["ns_per_mark"] =
        benchmark::Counter(double(tracks.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
// Marks per frame: about two per unit of a battle of 100, 1,000 and 5,000;
// the megabytes the rest of the step walks.
BENCHMARK(BM_TrackMarksOnPatches)
    ->ArgsProduct({{200, 2000, 10000}, {0, 4, 16}})
    ->ArgNames({"marks", "rest_mb"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

}  // namespace
