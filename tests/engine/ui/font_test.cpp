// Text on the headless device: which glyph square and sheet each byte
// draws, one draw per sheet, where the pen goes, pixel-centre snapping and
// the render states around every text.

#include <gtest/gtest.h>

#include <algorithm>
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
    // The sheet is code / 64, and the remainder gives column r % 8 and row r / 8. So 200 is sheet
    // 3 with remainder 8, that is column 0, row 1. Byte 9 shows that a control character other
    // than the line feed is drawn too.
    const Case cases[] = {{63, 0, 7, 7},  {64, 1, 0, 0},  {65, 1, 1, 0},  {127, 1, 7, 7},
                          {128, 2, 0, 0}, {200, 3, 0, 1}, {255, 3, 7, 7}, {9, 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Record().ClearLog();
        // Codes above 127 turn negative where char is signed, so the drawing code has to read its
        // bytes as unsigned to find sheets 2 and 3.
        const char text[2] = {char(c.code), 0};
        I3D::DrawText(Context(), text, 0, 0, 0.05f, 0.05f, 0.5f);
        ASSERT_EQ(Record().draws.size(), 1u);
        const I3D::HeadlessDraw& d = Record().draws[0];
        EXPECT_TRUE(d.indexed);
        EXPECT_EQ(d.numVertices, 4u);
        EXPECT_EQ(d.primitiveCount, 2u);
        EXPECT_EQ(d.stride, 32u);
        EXPECT_EQ(d.state.fvf, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
        EXPECT_EQ(d.textures[0], FontSheet(c.sheet));
        const std::vector<KorvexTest::DrawnGlyph> glyphs = Glyphs();
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_EQ(glyphs[0].code, c.code);
        // The square's corners: counter-clockwise from the lower left.
        const I3D::ModelVertex lowerLeft = StreamedVertex(d, d.state.baseVertexIndex);
        const I3D::ModelVertex upperRight = StreamedVertex(d, d.state.baseVertexIndex + 2);
        EXPECT_FLOAT_EQ(lowerLeft.u, c.column * 0.125f);
        EXPECT_FLOAT_EQ(lowerLeft.v, c.row * 0.125f + 0.125f);
        EXPECT_FLOAT_EQ(upperRight.u, c.column * 0.125f + 0.125f);
        EXPECT_FLOAT_EQ(upperRight.v, c.row * 0.125f);
        EXPECT_GT(upperRight.x, lowerLeft.x);
        EXPECT_GT(upperRight.y, lowerLeft.y);
        EXPECT_EQ(lowerLeft.nz, -1.0f);
    }
}

// One draw per sheet a text uses; each draw keeps its glyphs in text order,
// and the glyphs of the whole text are all there with their own cells.
TEST_F(FontTest, ATextDrawsOnceForEachSheetItUses) {
    // The literal is split because a hex escape takes in all hex digits that follow, so the 9
    // would otherwise become part of \xff.
    const std::string text =
        "Ab c\xe9\xff"
        "9";  // sheets 1 1 0 1 3 3 0
    I3D::DrawText(Context(), text.c_str(), -0.5f, 0.5f, 0.05f, 0.05f, 0.5f);
    const auto& draws = Record().draws;
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].textures[0], FontSheet(0));
    EXPECT_EQ(draws[1].textures[0], FontSheet(1));
    EXPECT_EQ(draws[2].textures[0], FontSheet(3));
    std::vector<KorvexTest::DrawnGlyph> glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), text.size());
    // Sheets are drawn in ascending order, each with its own bytes in text order: space and 9 from
    // sheet 0, then A, b, c from sheet 1, then the two high bytes from sheet 3.
    const char* inDrawingOrder = " 9Abc\xe9\xff";
    for (size_t i = 0; i < glyphs.size(); ++i)
        EXPECT_EQ(glyphs[i].code, static_cast<unsigned char>(inDrawingOrder[i])) << i;
    // On a single line the pen only moves right, so sorting by the left edge brings back the order
    // of the text.
    std::sort(glyphs.begin(), glyphs.end(),
              [](const auto& a, const auto& b) { return a.left < b.left; });
    for (size_t i = 0; i < glyphs.size(); ++i) {
        EXPECT_EQ(glyphs[i].code, static_cast<unsigned char>(text[i])) << i;
        // Each square starts 0.2 of a character left of the pen, here 0.01, and the pen moves 0.05
        // per byte. Glyph 3 is expected at -0.5 - 0.01 + 0.15 = -0.36.
        EXPECT_NEAR(glyphs[i].left, -0.5f - 0.01f + 0.05f * float(i), 2.0f / 800);
    }
}

// With a depth test that lets only the first square at a pixel through, the
// overlaps keep the text's order: one draw for each run of a sheet.
TEST_F(FontTest, OrderedDepthTestKeepsTheTextsOrder) {
    // Squares are 1.4 characters wide but only one apart, so neighbours overlap at equal depth.
    // Both functions reject equal depth, which makes the first square win. The sheets 1 1 0 1 must
    // therefore stay three runs instead of being grouped into two draws.
    for (DWORD function : {D3DCMP_LESS, D3DCMP_NOTEQUAL}) {
        Record().ClearLog();
        Device()->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        Device()->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        Device()->SetRenderState(D3DRS_ZFUNC, function);
        I3D::DrawText(Context(), "Ab c", 0, 0, 0.05f, 0.05f, 0.5f);
        ASSERT_EQ(Record().draws.size(), 3u);
        const std::vector<KorvexTest::DrawnGlyph> glyphs = Glyphs();
        ASSERT_EQ(glyphs.size(), 4u);
        for (size_t i = 0; i < glyphs.size(); ++i) EXPECT_EQ(glyphs[i].code, "Ab c"[i]);
    }
}

// More glyphs than one draw of the font's buffers holds, drawn twice over.
TEST_F(FontTest, LongTextsAreDrawnWhole) {
    const std::string text(20000, 'x');
    for (int pass = 0; pass < 2; ++pass) {
        Record().ClearLog();
        // 20000 characters of 0.0001 span 2 units, the full width of the screen. The second pass
        // checks that buffers already filled by the first can be used again.
        I3D::DrawText(Context(), text.c_str(), -1, 0.9f, 0.0001f, 0.05f, 0.5f);
        UINT squares = 0;
        for (const I3D::HeadlessDraw& d : Record().draws) {
            EXPECT_EQ(d.textures[0], FontSheet(1));
            // A square is two triangles, so half the primitives of a draw are its glyphs.
            squares += d.primitiveCount / 2;
        }
        EXPECT_EQ(squares, text.size());
        EXPECT_GT(Record().draws.size(), 1u);
    }
}

TEST_F(FontTest, LineFeedStartsTheNextLineAtXOneAndAHalfHeightsLower) {
    I3D::DrawText(Context(), "AB\nC", -0.5f, 0.5f, 0.05f, 0.04f, 0.5f);
    const std::vector<KorvexTest::DrawnGlyph> glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 3u);  // the line feed draws nothing
    const KorvexTest::DrawnGlyph &a = glyphs[0], &b = glyphs[1], &c = glyphs[2];
    const float pixelX = 2.0f / 800, pixelY = 2.0f / 600;
    EXPECT_NEAR(a.left, -0.5f - 0.2f * 0.05f, pixelX);
    // The y passed in is the top of the line: one height down and a fifth more for the overhang
    // gives 0.5 - 0.04 - 0.008 = 0.452.
    EXPECT_NEAR(a.bottom, 0.5f - 0.04f - 0.2f * 0.04f, pixelY);
    EXPECT_NEAR(b.left - a.left, 0.05f, pixelX);
    // Exact equality holds because both glyphs start from the same x and are snapped in the same
    // way.
    EXPECT_EQ(c.left, a.left);
    EXPECT_NEAR(a.bottom - c.bottom, 1.5f * 0.04f, pixelY);
    EXPECT_NEAR(a.width, 1.4f * 0.05f, pixelX);  // sizes are snapped like coordinates
    EXPECT_NEAR(a.height, 1.4f * 0.04f, pixelY);
}

TEST_F(FontTest, GlyphCornersFallOnPixelCentres) {
    for (float x : {-1.0f, -0.3337f, 0.0f, 0.71f}) {
        Record().ClearLog();
        I3D::DrawText(Context(), "Wg", x, 0.123f, 0.0311f, 0.047f, 0.5f);
        const std::vector<KorvexTest::DrawnGlyph> glyphs = Glyphs();
        EXPECT_EQ(glyphs.size(), 2u);
        for (const KorvexTest::DrawnGlyph& g : glyphs) {
            for (auto [v, size] : {std::pair{g.left, 800.0f}, {g.bottom, 600.0f}}) {
                // Maps -1..1 to pixels. For x = 0 the W starts at -0.2 * 0.0311 = -0.00622, which
                // is pixel 397.512 before snapping; a fraction of 0.5 such as 397.5 must come out.
                // Rows are counted from the bottom here, which does not alter the fraction as 600
                // is whole.
                const float pixel = (v + 1) * size * 0.5f;
                EXPECT_NEAR(pixel - std::floor(pixel), 0.5f, 1e-3f) << x;
            }
        }
    }
}

// Afterwards the device holds what drawing glyph by glyph leaves: the last
// byte's sheet and the last cell placed, a line feed's too.
TEST_F(FontTest, TheLastCellAndSheetStayBehind) {
    // Split again, since b is a hex digit and would be taken into the escape.
    I3D::DrawText(Context(),
                  "a\xe9"
                  "b\n",
                  -0.5f, 0.5f, 0.05f, 0.04f, 0.5f);
    IDirect3DBaseTexture8* texture = nullptr;
    // GetTexture adds a reference, which the Release below gives back.
    Device()->GetTexture(0, &texture);
    EXPECT_EQ(texture, FontSheet(0));  // the line feed's
    if (texture) texture->Release();
    D3DMATRIX world;
    Device()->GetTransform(D3DTS_WORLD, &world);
    // Three glyphs have moved the pen by 0.15, so the line feed's cell starts at -0.36. Its y is
    // still that of the first line: the cell is placed before the pen drops.
    EXPECT_NEAR(world.m[3][0], -0.5f + 3 * 0.05f - 0.2f * 0.05f, 2.0f / 800);
    EXPECT_NEAR(world.m[3][1], 0.5f - 0.04f - 0.2f * 0.04f, 2.0f / 600);
    EXPECT_NEAR(world.m[0][0], 1.4f * 0.05f, 2.0f / 800);
    EXPECT_NEAR(world.m[1][1], 1.4f * 0.04f, 2.0f / 600);
}

TEST_F(FontTest, TextStatesAreSetForEveryGlyphAndGivenBackAfterwards) {
    // The texts cover one sheet, no bytes at all, line feeds that draw nothing, and three sheets
    // in a row. Where nothing is drawn the inner loop has no work, but the states afterwards are
    // still checked.
    for (const char* text : {"Menu", "", "\n\n", "\x7f\x80\xff"}) {
        SCOPED_TRACE(text);
        Record().ClearLog();
        I3D::DrawText(Context(), text, -0.9f, 0.9f, 0.05f, 0.05f, 0.5f);
        for (const I3D::HeadlessDraw& d : Record().draws) {
            EXPECT_EQ(d.state.RenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
            // One plus one adds the glyph's colour to the picture instead of covering it, unlike
            // the button's square. Pixels with an alpha of 16 or less are dropped by the test.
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
    // Only the first entry names the pair type; the others are converted to it. The last one has a
    // finite x far off the screen, so checking for NaN and infinity is not enough to pass.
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
    // Keeps the glyph's left edge, which must be the same after the reload.
    const float u = Glyphs().at(0).left;
    // The sheets are released first, so the reload has to fetch them anew as well as fill a new
    // vertex buffer.
    I3D::TextureManager::ReleaseAll();
    I3D::ReloadFont(Context());
    Record().ClearLog();
    I3D::DrawText(Context(), "a", 0, 0, 0.05f, 0.05f, 0.5f);
    const I3D::HeadlessDraw& after = Record().draws.at(0);
    EXPECT_NE(after.stream, before);
    EXPECT_EQ(after.textures[0], FontSheet(1));
    ASSERT_EQ(Glyphs().size(), 1u);
    EXPECT_EQ(Glyphs()[0].code, unsigned('a'));
    EXPECT_FLOAT_EQ(Glyphs()[0].left, u);
    before->Release();
}

}  // namespace
