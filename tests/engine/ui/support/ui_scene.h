#pragma once
// The stage of the interface tests: an 800 x 600 headless device, the run
// folder as working directory (fonts, button sheets and menus come from
// the content pack), a render context whose camera is not the identity,
// and nothing left cached afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/platform/d3d/headless_device.h"
#include "engine/resources/model_vertex.h"
#include "engine/resources/render_context.h"
#include "support/drawn_glyphs.h"
#include "support/headless_device.h"

namespace UiTest {

class UiScene : public testing::Test {
  protected:
    UiScene();
    ~UiScene() override;

    const I3D::RenderContext& Context() const { return context_; }
    IDirect3DDevice8* Device() const { return device_.Device(); }
    I3D::HeadlessRecord& Record() const { return *I3D::HeadlessRecordOf(Device()); }
    // The cached texture of a name, as the interface code requests it.
    IDirect3DTexture8* Texture(const char* name, const char* alpha, uint32_t flags) const;
    IDirect3DTexture8* FontSheet(int sheet) const;
    // The glyphs the draws logged so far drew, in drawing order.
    std::vector<KorvexTest::DrawnGlyph> Glyphs() const;

    // The render states a frame has outside the interface: lit, no alpha
    // test, no blending, the context's camera.
    void ExpectFrameStates() const;

  private:
    std::filesystem::path previous_;
    KorvexTest::HeadlessDevice device_{800, 600};
    I3D::RenderContext context_;
};

// Vertex v of the buffer a draw streamed from.
I3D::ModelVertex StreamedVertex(const I3D::HeadlessDraw& draw, unsigned v);

}  // namespace UiTest
