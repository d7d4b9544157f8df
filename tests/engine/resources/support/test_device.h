#pragma once
// A headless device for resource tests: a window that exists only in
// memory, the Direct3D object and a windowed device on it.

#include "engine/platform/d3d8.h"
#include "engine/resources/render_context.h"

namespace KorvexTest {

class TestDevice {
  public:
    TestDevice();
    ~TestDevice();
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    IDirect3DDevice8* Device() const { return device_; }
    const I3D::RenderContext& Context() const { return context_; }

  private:
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    I3D::RenderContext context_;
};

// Texel (x, y) of one level of a texture (locks and unlocks it).
uint32_t TexelAt(IDirect3DTexture8* texture, UINT level, UINT x, UINT y);
// Width and height of a level.
void LevelSize(IDirect3DTexture8* texture, UINT level, UINT& width, UINT& height);

}  // namespace KorvexTest
