// Text on the headless device: which glyph square and sheet each byte
// draws, where the pen goes, pixel-centre snapping and the render states
// around every text.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/resources/texture_manager.h"
#include "engine/ui/font.h"
#include "engine/ui/support/ui_scene.h"

namespace {

using UiTest::StreamedVertex;

class FontTest : public UiTest::UiScene {};

TEST_F(FontTest, EachByteDrawsItsOwnSquareFromItsSheet) {
    struct Case {
        unsigned code;
        int sheet, column, row;
    };
    const Case cases[] = {{63, 0, 7, 7},  {64, 1, 0, 0},  {65, 1, 1, 0},  {127, 1, 7, 7},
                          {128, 2, 0, 0}, {200, 3, 0, 1}, {255, 3, 7, 7}, {9, 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Record().ClearLog();
        const char text[2] = {char(c.code), 0};
        I3D::DrawText(Context(), text, 0, 0, 0.05f, 0.05f, 0.5f);
        ASSERT_EQ(Record().draws.size(), 1u);
        const I3D::HeadlessDraw& d = Record().draws[0];
        EXPECT_TRUE(d.indexed);
        EXPECT_EQ(d.state.baseVertexIndex, 4 * c.code);
        EXPECT_EQ(d.numVertices, 4u);
        EXPECT_EQ(d.primitiveCount, 2u);
        EXPECT_EQ(d.stride, 32u);
        EXPECT_EQ(d.state.fvf, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
        EXPECT_EQ(d.textures[0], FontSheet(c.sheet));
        const I3D::ModelVertex lowerLeft = StreamedVertex(d, 4 * c.code);
        const I3D::ModelVertex upperRight = StreamedVertex(d, 4 * c.code + 2);
        EXPECT_FLOAT_EQ(lowerLeft.u, c.column * 0.125f);
        EXPECT_FLOAT_EQ(lowerLeft.v, c.row * 0.125f + 0.125f);
        EXPECT_FLOAT_EQ(upperRight.u, c.column * 0.125f + 0.125f);
        EXPECT_FLOAT_EQ(upperRight.v, c.row * 0.125f);
        EXPECT_EQ(upperRight.x, 1.0f);
        EXPECT_EQ(upperRight.y, 1.0f);
        EXPECT_EQ(lowerLeft.nz, -1.0f);
    }
}

// Code 0 ends a text, so its square is read from the shared buffer.
TEST_F(FontTest, CodeZeroSquareIsTheFirstCellOfTheFirstSheet) {
    I3D::DrawText(Context(), "A", 0, 0, 0.05f, 0.05f, 0.5f);
    ASSERT_EQ(Record().draws.size(), 1u);
    const I3D::ModelVertex v0 = StreamedVertex(Record().draws[0], 0);
    const I3D::ModelVertex v3 = StreamedVertex(Record().draws[0], 3);
    EXPECT_EQ(v0.u, 0.0f);
    EXPECT_EQ(v0.v, 0.125f);
    EXPECT_EQ(v3.x, 0.0f);
    EXPECT_EQ(v3.y, 1.0f);
    EXPECT_EQ(v3.v, 0.0f);
}

// Left, bottom, width and height of a glyph from its world transform.
struct Placed {
    float left, bottom, width, height;
};
Placed PlacedGlyph(const I3D::HeadlessDraw& d) {
    const D3DMATRIX& m = d.state.world;
    return {m.m[3][0], m.m[3][1], m.m[0][0], m.m[1][1]};
}

TEST_F(FontTest, LineFeedStartsTheNextLineAtXOneAndAHalfHeightsLower) {
    I3D::DrawText(Context(), "AB\nC", -0.5f, 0.5f, 0.05f, 0.04f, 0.5f);
    ASSERT_EQ(Record().draws.size(), 3u);  // the line feed draws nothing
    const Placed a = PlacedGlyph(Record().draws[0]);
    const Placed b = PlacedGlyph(Record().draws[1]);
    const Placed c = PlacedGlyph(Record().draws[2]);
    const float pixelX = 2.0f / 800, pixelY = 2.0f / 600;
    EXPECT_NEAR(a.left, -0.5f - 0.2f * 0.05f, pixelX);
    EXPECT_NEAR(a.bottom, 0.5f - 0.04f - 0.2f * 0.04f, pixelY);
    EXPECT_NEAR(b.left - a.left, 0.05f, pixelX);
    EXPECT_EQ(c.left, a.left);
    EXPECT_NEAR(a.bottom - c.bottom, 1.5f * 0.04f, pixelY);
    EXPECT_NEAR(a.width, 1.4f * 0.05f, pixelX);  // sizes are snapped like coordinates
    EXPECT_NEAR(a.height, 1.4f * 0.04f, pixelY);
}

TEST_F(FontTest, GlyphCornersFallOnPixelCentres) {
    for (float x : {-1.0f, -0.3337f, 0.0f, 0.71f}) {
        Record().ClearLog();
        I3D::DrawText(Context(), "Wg", x, 0.123f, 0.0311f, 0.047f, 0.5f);
        for (const I3D::HeadlessDraw& d : Record().draws) {
            const Placed p = PlacedGlyph(d);
            for (auto [v, size] : {std::pair{p.left, 800.0f}, {p.bottom, 600.0f}}) {
                const float pixel = (v + 1) * size * 0.5f;
                EXPECT_NEAR(pixel - std::floor(pixel), 0.5f, 1e-3f) << x;
            }
        }
    }
}

TEST_F(FontTest, TextStatesAreSetForEveryGlyphAndGivenBackAfterwards) {
    for (const char* text : {"Menu", "", "\n\n", "\x7f\x80\xff"}) {
        SCOPED_TRACE(text);
        Record().ClearLog();
        I3D::DrawText(Context(), text, -0.9f, 0.9f, 0.05f, 0.05f, 0.5f);
        for (const I3D::HeadlessDraw& d : Record().draws) {
            EXPECT_EQ(d.state.RenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
            EXPECT_EQ(d.state.RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
            EXPECT_EQ(d.state.RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
            EXPECT_EQ(d.state.RenderState(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
            EXPECT_EQ(d.state.RenderState(D3DRS_ALPHAFUNC), DWORD(D3DCMP_GREATER));
            EXPECT_EQ(d.state.RenderState(D3DRS_ALPHAREF), 16u);
            EXPECT_EQ(d.state.RenderState(D3DRS_LIGHTING), DWORD(FALSE));
            EXPECT_TRUE(d.state.view == D3DMATRIX::Identity());
            EXPECT_TRUE(d.state.projection == D3DMATRIX::Identity());
        }
        ExpectFrameStates();
    }
}

TEST_F(FontTest, SizesThatCannotBePlacedDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (auto [x, size] : {std::pair{0.0f, nan}, {0.0f, inf}, {nan, 0.05f}, {3e9f, 0.05f}}) {
        Record().ClearLog();
        I3D::DrawText(Context(), "abc", x, 0, size, size, 0.5f);
        EXPECT_TRUE(Record().draws.empty()) << x << " " << size;
        ExpectFrameStates();
    }
}

TEST_F(FontTest, ReloadUploadsTheSquaresIntoNewBuffers) {
    I3D::DrawText(Context(), "a", 0, 0, 0.05f, 0.05f, 0.5f);
    // Held, so that the new buffer cannot reuse the old one's address.
    auto* before = const_cast<IDirect3DVertexBuffer8*>(Record().draws.at(0).stream);
    before->AddRef();
    const float u = StreamedVertex(Record().draws.at(0), 4 * 'a').u;
    I3D::TextureManager::ReleaseAll();
    I3D::ReloadFont(Context());
    Record().ClearLog();
    I3D::DrawText(Context(), "a", 0, 0, 0.05f, 0.05f, 0.5f);
    const I3D::HeadlessDraw& after = Record().draws.at(0);
    EXPECT_NE(after.stream, before);
    EXPECT_EQ(after.textures[0], FontSheet(1));
    EXPECT_FLOAT_EQ(StreamedVertex(after, 4 * 'a').u, u);
    before->Release();
}

}  // namespace
