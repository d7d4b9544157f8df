#pragma once
// A device and a data folder for scene tests: a window that exists only in
// memory (headless) or on the display (gl), the Direct3D device on it, a
// render context, and a fresh working directory holding the textures the
// scene asks for, drawn by the tests themselves.

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/platform/d3d/d3d8.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/resources/render_context.h"

namespace I3D::testing {

class SceneDataFolder {
  public:
    // Writes every texture the terrain, water and quad tree request, and
    // the options that name the "Terrain" texture's file.
    SceneDataFolder();
    ~SceneDataFolder();
    // Replaces the drawn ground, water and detail textures with those of the
    // generated content pack in the run folder; false when it has none.
    bool UseContentPack() const;
    SceneDataFolder(const SceneDataFolder&) = delete;
    SceneDataFolder& operator=(const SceneDataFolder&) = delete;

    void Write(const std::string& relativePath, const std::string& content) const;
    const std::filesystem::path& Root() const { return root_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path root_;
};

class SceneDevice {
  public:
    explicit SceneDevice(PlatformBackend backend = PlatformBackend::Headless, int width = 320,
                         int height = 240);
    ~SceneDevice();
    SceneDevice(const SceneDevice&) = delete;
    SceneDevice& operator=(const SceneDevice&) = delete;

    bool Ok() const { return device_ != nullptr; }
    IDirect3DDevice8* Device() const { return device_; }
    RenderContext& Context() { return context_; }
    HWND Window() const { return window_; }

  private:
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    RenderContext context_;
};

// A 24-bit bitmap file; pixel gives 0x00RRGGBB for (x, y), row 0 at the top.
template <class PixelFn>
std::string Bitmap24(int width, int height, PixelFn pixel);
std::string SolidBitmap24(int width, int height, uint32_t rgb);

// The default camera of a world: position (0, 400, -400), pitch pi/5, the
// game's projection; fills view, projection and viewProjection.
void SetWorldCamera(RenderContext& context, float x = 0, float y = 400, float z = -400,
                    float pitch = 0.62831855f, float yaw = 0);

uint32_t TexelAt(IDirect3DTexture8* texture, int x, int y);

}  // namespace I3D::testing

#include "engine/scene/support/scene_bitmap.inl"
