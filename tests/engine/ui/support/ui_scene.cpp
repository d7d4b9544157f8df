/*
 * Gives each interface test the same starting state and clears the shared caches again at its end.
 * The helpers request textures through the same cache as the drawing code, so the pointers they
 * return can be compared with those in the draw log. Glyphs and ExpectFrameStates then read the
 * log and the device after a test has drawn.
 */
#include "engine/ui/support/ui_scene.h"

#include <cstdio>
#include <cstring>

#include "engine/resources/model_vertex.h"
#include "engine/resources/texture_manager.h"
#include "engine/ui/font.h"

namespace UiTest {

UiScene::UiScene() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(KORVEX_RUN_DIR);
    // The caches outlive a fixture, so they are emptied before this test's device is used.
    I3D::TextureManager::ReleaseAll();
    I3D::ReleaseFont();
    context_.device = device_.Device();
    // The two matrices differ from each other and from the identity, so a camera left changed or
    // swapped shows up in ExpectFrameStates.
    context_.view = I3D::Matrix4::Translation(1, 2, 3);
    context_.projection = I3D::Matrix4::Scaling(2, 3, 4);
    Device()->SetRenderState(D3DRS_LIGHTING, TRUE);
}

UiScene::~UiScene() {
    // This body runs before the members are destroyed, so the device still exists while its
    // resources are released.
    I3D::ReleaseFont();
    I3D::TextureManager::ReleaseAll();
    std::filesystem::current_path(previous_);
}

IDirect3DTexture8* UiScene::Texture(const char* name, const char* alpha, uint32_t flags) const {
    return I3D::TextureManager::GetTexture(context_, name, alpha, flags);
}

IDirect3DTexture8* UiScene::FontSheet(int sheet) const {
    char name[64];
    std::snprintf(name, sizeof name, "Textures\\TypeB%d_white.bmp", sheet + 1);
    return Texture(name, nullptr, 0);
}

std::vector<KorvexTest::DrawnGlyph> UiScene::Glyphs() const {
    KorvexTest::FontSheets font;
    for (int i = 0; i < 4; ++i) font.sheets[i] = FontSheet(i);
    return KorvexTest::DrawnGlyphs(Record().draws, font);
}

void UiScene::ExpectFrameStates() const {
    // Each starts at the opposite of the expected value, so a query that writes nothing cannot
    // pass.
    DWORD lighting = 0, alphaTest = 1, blending = 1;
    Device()->GetRenderState(D3DRS_LIGHTING, &lighting);
    Device()->GetRenderState(D3DRS_ALPHATESTENABLE, &alphaTest);
    Device()->GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
    EXPECT_EQ(lighting, DWORD(TRUE));
    EXPECT_EQ(alphaTest, DWORD(FALSE));
    EXPECT_EQ(blending, DWORD(FALSE));
    D3DMATRIX view, projection;
    Device()->GetTransform(D3DTS_VIEW, &view);
    Device()->GetTransform(D3DTS_PROJECTION, &projection);
    EXPECT_EQ(0, std::memcmp(&view, &context_.view, sizeof view));
    EXPECT_EQ(0, std::memcmp(&projection, &context_.projection, sizeof projection));
}

I3D::ModelVertex StreamedVertex(const I3D::HeadlessDraw& draw, unsigned v) {
    auto* buffer = const_cast<IDirect3DVertexBuffer8*>(draw.stream);
    I3D::ModelVertex vertex;
    BYTE* data = nullptr;
    if (buffer && SUCCEEDED(buffer->Lock(0, 0, &data, 0)) && data) {
        // v counts from the start of the buffer; the draw's baseVertexIndex is not added.
        std::memcpy(&vertex, data + size_t(v) * sizeof vertex, sizeof vertex);
        buffer->Unlock();
    }
    return vertex;
}

}  // namespace UiTest
