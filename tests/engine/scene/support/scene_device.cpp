/*
 * Builds the surroundings a scene test runs in. The data folder draws its textures with small
 * per-pixel formulas, writes them as bitmaps into a temporary directory and makes that the working
 * directory, so relative texture names resolve there. The scene device then opens a window on the
 * chosen backend, creates a Direct3D device for it and puts the device into the render context.
 * The working directory, the texture manager and the texture options are shared by the whole
 * process, so both destructors clean up what tests leave in them.
 */
#include "engine/scene/support/scene_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <vector>

#include "engine/core/ini_loader.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"
#include "engine/scene/support/scene_fixtures.h"

namespace I3D::testing {

namespace {

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

constexpr const char* kClass = "SceneTestWindow";

// A ground texture: its base colour with a fine, tileable grain.
uint32_t GroundPixel(int index, int x, int y) {
    uint32_t base = GroundBaseColour(index);
    // Masking with 63 makes the noise repeat every 64 texels: column 64 hashes like column 0, so
    // the right edge meets the left without a seam. Results run from -6 to 6.
    auto hash = [index](int a, int b) {
        uint32_t h = uint32_t(a & 63) * 73856093u ^ uint32_t(b & 63) * 19349663u ^
                     uint32_t(index) * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        return int((h >> 16) % 13) - 6;
    };
    // The weights add up to 4 but the sum is divided by 3, so the grain runs from -8 to 8.
    int grain = (hash(x, y) * 2 + hash(x + 1, y) + hash(x, y + 1)) / 3;
    uint32_t rgb = 0;
    for (int shift : {16, 8, 0}) {
        int v = int((base >> shift) & 0xFF) + grain;
        // Clamping keeps a channel within its byte; otherwise a bright or dark value would spill
        // into its neighbour when shifted.
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        rgb |= uint32_t(v) << shift;
    }
    return rgb;
}

}  // namespace

std::string SolidBitmap24(int width, int height, uint32_t rgb) {
    return Bitmap24(width, height, [rgb](int, int) { return rgb; });
}

SceneDataFolder::SceneDataFolder() {
    previous_ = std::filesystem::current_path();
    // The counter separates folders within one process, and the process id separates test
    // processes running at the same time.
    static int counter = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("korvex_scene_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // An earlier process with the same id may have left a folder behind, so it is emptied first.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Textures");
    std::filesystem::current_path(root_);
    for (int i = 0; i < kGroundTextureCount; ++i)
        Write(std::string(kGroundTextureNames[i]),
              Bitmap24(64, 64, [i](int x, int y) { return GroundPixel(i, x, y); }));
    Write("Textures\\Water.bmp", Bitmap24(64, 64, [](int x, int y) {
              // The factor is 2 pi / 32, so the wave repeats every 32 texels along x + y and
              // closes at the 64-texel edge. It shifts red and green by at most 12.
              int wave = int(12 * std::sin(float(x + y) * 0.19634954f));
              return uint32_t(0x20 + wave) << 16 | uint32_t(0x60 + wave) << 8 | uint32_t(0xC0);
          }));
    Write("Textures\\TerrainDetail.bmp", Bitmap24(64, 64, [](int x, int y) {
              // The remainder is 0 to 20, which gives greys from 118 to 138 around the middle
              // value 128.
              uint32_t v = uint32_t(128 + ((x * 29 + y * 47) % 21) - 10);
              return v << 16 | v << 8 | v;
          }));
    Write("Textures\\Terrain.bmp", SolidBitmap24(16, 16, 0x808080));
    TextureOptions::Use(IniLoader::FromText("[Terrain]\nFile=Textures\\Terrain.bmp\n"));
    TextureManager::ReleaseAll();
}

SceneDataFolder::~SceneDataFolder() {
    TextureManager::ReleaseAll();
    TextureOptions::Forget();
    // The working directory moves back before the folder is removed, since some systems refuse to
    // delete a directory in use.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    // The error code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(root_, ignored);
}

bool SceneDataFolder::UseContentPack() const {
    std::filesystem::path pack = std::filesystem::path(KORVEX_RUN_DIR) / "Textures";
    std::vector<std::string> names = {"Water.bmp", "TerrainDetail.bmp"};
    for (const char* ground : kGroundTextureNames)
        names.push_back(ground + 9);  // after "Textures\"
    // All names are checked before the first copy, so an incomplete pack leaves the drawn textures
    // as they were.
    for (const std::string& name : names)
        if (!std::filesystem::exists(pack / name)) return false;
    for (const std::string& name : names)
        std::filesystem::copy_file(pack / name, root_ / "Textures" / name,
                                   std::filesystem::copy_options::overwrite_existing);
    TextureManager::ReleaseAll();
    return true;
}

void SceneDataFolder::Write(const std::string& relativePath, const std::string& content) const {
    std::string path = relativePath;
    // Names use backslashes as the game does; with slashes, "Textures\Water.bmp" becomes a file
    // inside a folder on every platform.
    for (char& c : path)
        if (c == '\\') c = '/';
    std::filesystem::path full = root_ / path;
    std::filesystem::create_directories(full.parent_path());
    // Binary mode keeps bitmap bytes that equal a newline from being expanded.
    std::ofstream(full, std::ios::binary) << content;
}

SceneDevice::SceneDevice(PlatformBackend backend, int width, int height) {
    // The backend is chosen before the first window or device call, which depend on it.
    SelectPlatformBackend(backend);
    if (backend == PlatformBackend::Gl) StartPlatformVideo();
    WNDCLASSA c{};
    c.lpfnWndProc = Procedure;
    c.lpszClassName = kClass;
    RegisterClassA(&c);
    window_ = CreateWindowExA(0, kClass, "scene", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr,
                              nullptr, nullptr, nullptr);
    d3d_ = backend == PlatformBackend::Gl ? CreateGLDirect3D() : CreateHeadlessDirect3D();
    D3DPRESENT_PARAMETERS params;
    params.Windowed = TRUE;
    params.hDeviceWindow = window_;
    params.BackBufferWidth = UINT(width);
    params.BackBufferHeight = UINT(height);
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    // Without a Direct3D object device_ stays null, and Ok() reports false.
    if (d3d_)
        d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device_);
    context_.device = device_;
}

SceneDevice::~SceneDevice() {
    // Textures go before the device that made them, then the device, its Direct3D object and the
    // window. The class comes last, because it cannot be unregistered while a window uses it.
    TextureManager::ReleaseAll();
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    if (window_) DestroyWindow(window_);
    UnregisterClassA(kClass, nullptr);
}

// Position and angles are negated because a view is the inverse of the camera's placement: the
// default position (0, 400, -400) gives a translation of (0, -400, 400).
void SetWorldCamera(RenderContext& context, float x, float y, float z, float pitch, float yaw) {
    // The world's view: translation by -position, then yaw, then pitch.
    Matrix4 view =
        Matrix4::Translation(-x, -y, -z) * Matrix4::RotationY(-yaw) * Matrix4::RotationX(-pitch);
    Matrix4 projection;
    projection.m[0][0] = 4.5454545f;
    projection.m[1][1] = 6.0606060f;
    projection.m[2][2] = 1.6666666f;
    projection.m[2][3] = 1.6666666f;
    projection.m[3][3] = 30;
    context.view = view;
    context.projection = projection;
    context.viewProjection = view * projection;
}

// Reads one texel of the top level, which must have a 32-bit format. Pitch counts bytes, hence the
// division by 4 to step whole rows. A failed lock yields 0xDEADBEEF.
uint32_t TexelAt(IDirect3DTexture8* texture, int x, int y) {
    D3DLOCKED_RECT rect;
    if (FAILED(texture->LockRect(0, &rect, nullptr, 0))) return 0xDEADBEEFu;
    uint32_t texel = static_cast<const uint32_t*>(rect.pBits)[size_t(y) * (rect.Pitch / 4) + x];
    texture->UnlockRect(0);
    return texel;
}

}  // namespace I3D::testing
