#pragma once
// A headless device for tests: a window that exists only in memory, the
// Direct3D object and a windowed device on it, released in reverse order.

#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/render_context.h"

namespace KorvexTest {

class HeadlessDevice {
  public:
    // A back buffer of width x height; 0 takes the window's client size.
    explicit HeadlessDevice(UINT width = 0, UINT height = 0);
    ~HeadlessDevice();
    HeadlessDevice(const HeadlessDevice&) = delete;
    HeadlessDevice& operator=(const HeadlessDevice&) = delete;

    IDirect3DDevice8* Device() const { return device_; }
    const I3D::RenderContext& Context() const { return context_; }

  private:
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    I3D::RenderContext context_;
};

}  // namespace KorvexTest
