// Buttons on the headless device: the cell cut from the sheet, the square
// placed on screen, the caption, the strict point test and the reload.

#include <gtest/gtest.h>

#include "engine/resources/texture_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/support/ui_scene.h"

namespace {

using UiTest::StreamedVertex;

class ButtonTest : public UiTest::UiScene {
  protected:
    // Places each button with its lower-left corner at (0.6, -1.0), reaching to (1.0, -0.9), so
    // tests vary only the grid, frame and caption. The info points to the fixture's context
    // instead of copying it.
    I3D::ButtonCreateInfo Info(int columns, int rows, int frame, const char* caption = "") {
        I3D::ButtonCreateInfo info;
        info.context = &Context();
        info.columns = columns;
        info.rows = rows;
        info.frame = frame;
        info.x = 0.6f;
        info.y = -1.0f;
        info.width = 0.4f;
        info.height = 0.1f;
        info.caption = caption;
        return info;
    }
    // Tests compare this pointer with the button's texture, which works because the texture
    // manager hands out the same object for the same request.
    IDirect3DTexture8* Sheet() { return Texture("Textures\\Buttons.bmp", nullptr, 0x001); }
};

TEST_F(ButtonTest, SquareShowsTheFramesCellOfTheSheet) {
    struct Case {
        int columns, rows, frame;
        float u0, v0, u1, v1;  // lower-left and upper-right texture corners
    };
    // Frames count along the rows: with 2 columns frame 2 is column 0, row 1, so u runs from 0 to
    // 0.5 and v from 0.125 to 0.25. Since v grows downwards, the lower-left corner has the larger
    // v. A column count of 0 or less selects the whole sheet.
    const Case cases[] = {
        {8, 8, 0, 0, 0.125f, 0.125f, 0},     // the full-screen button
        {2, 8, 2, 0, 0.25f, 0.5f, 0.125f},   // the news "Next" button
        {4, 2, 7, 0.75f, 1.0f, 1.0f, 0.5f},  // last cell
        {0, 0, 0, 0, 1, 1, 0},               // no grid: the whole sheet
        {-3, 1, 0, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " #" << c.frame);
        I3D::Button button;
        button.Create(Info(c.columns, c.rows, c.frame));
        EXPECT_EQ(button.Info().texture, Sheet());
        ASSERT_EQ(button.mesh.vertices.Count(), 4);
        // Vertices 0 and 2 are opposite corners, so these two fix the whole cell.
        const I3D::ModelVertex& ll = button.mesh.vertices[0];
        const I3D::ModelVertex& ur = button.mesh.vertices[2];
        EXPECT_FLOAT_EQ(ll.u, c.u0);
        EXPECT_FLOAT_EQ(ll.v, c.v0);
        EXPECT_FLOAT_EQ(ur.u, c.u1);
        EXPECT_FLOAT_EQ(ur.v, c.v1);
        EXPECT_EQ(button.mesh.indices.Count(), 6);
        EXPECT_NE(button.mesh.vertexBuffer, nullptr);
        EXPECT_NE(button.mesh.indexBuffer, nullptr);
    }
}

TEST_F(ButtonTest, CreatingAgainReplacesTheSquare) {
    I3D::Button button;
    button.Create(Info(8, 8, 0));
    button.Create(Info(8, 8, 9));
    // Appending instead of replacing would leave 8 vertices, with the old cell still in front.
    // Frame 9 of an 8 x 8 sheet is column 1, row 1, hence u = 0.125.
    ASSERT_EQ(button.mesh.vertices.Count(), 4);
    EXPECT_FLOAT_EQ(button.mesh.vertices[0].u, 0.125f);
}

TEST_F(ButtonTest, RenderPlacesTheSquareAndTheCaptionThenGivesStatesBack) {
    I3D::Button button;
    button.Create(Info(2, 8, 2, "Next"));
    Record().ClearLog();
    button.Render(&Context());
    ASSERT_EQ(Record().draws.size(), 2u);  // the square and the four glyphs of one sheet
    const I3D::HeadlessDraw& square = Record().draws[0];
    EXPECT_EQ(square.textures[0], Sheet());
    EXPECT_EQ(square.state.RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(square.state.RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(square.state.RenderState(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
    EXPECT_EQ(square.state.RenderState(D3DRS_ALPHAREF), 16u);
    EXPECT_EQ(square.state.RenderState(D3DRS_LIGHTING), DWORD(FALSE));
    EXPECT_TRUE(square.state.view == D3DMATRIX::Identity());
    // The mesh is a unit square. Direct3D multiplies row vectors, so the diagonal scales it to 0.4
    // x 0.1 and the fourth row moves it to (0.6, -1.0).
    D3DMATRIX world = D3DMATRIX::Identity();
    world.m[0][0] = 0.4f;
    world.m[1][1] = 0.1f;
    world.m[2][2] = 0;
    world.m[3][0] = 0.6f;
    world.m[3][1] = -1.0f;
    EXPECT_TRUE(square.state.world == world);
    EXPECT_EQ(square.numVertices, 4u);
    EXPECT_EQ(square.primitiveCount, 2u);
    // Caption: 0.6 heights per character, its first line's top at 0.8 of the height.
    const std::vector<KorvexTest::DrawnGlyph> glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[0].code, unsigned('N'));
    // Characters are 0.6 * 0.1 = 0.06 in size. The text starts a fifth of the button's width in,
    // and the glyph square sticks out by a fifth of a character: 0.6 + 0.08 - 0.012 = 0.668. One
    // pixel of tolerance allows for snapping.
    EXPECT_NEAR(glyphs[0].left, 0.6f + 0.2f * 0.4f - 0.2f * 0.06f, 2.0f / 800);
    EXPECT_NEAR(glyphs[0].bottom, -1.0f + 0.08f - 0.06f - 0.2f * 0.06f, 2.0f / 600);
    EXPECT_EQ(Record().draws[1].textures[0], FontSheet(1));
    ExpectFrameStates();

    Record().ClearLog();
    I3D::Button bare;
    bare.Create(Info(8, 8, 0));
    bare.Render(&Context());
    EXPECT_EQ(Record().draws.size(), 1u);  // no caption, no text
    ExpectFrameStates();
}

TEST_F(ButtonTest, ContainsIsStrictOnEveryEdge) {
    I3D::Button button;
    button.Create(Info(8, 8, 0));  // 0.6 .. 1.0 across, -1.0 .. -0.9 up
    struct Case {
        float x, y;
        bool inside;
    };
    // Apart from the last case, each point outside sits on one edge while its other coordinate
    // lies inside, so each case tests a single comparison. A point on an edge shared by two
    // buttons belongs to neither.
    const Case cases[] = {{0.8f, -0.95f, true}, {0.6f, -0.95f, false}, {1.0f, -0.95f, false},
                          {0.8f, -1.0f, false}, {0.8f, -0.9f, false},  {0.61f, -0.91f, true},
                          {0.0f, 0.0f, false}};
    for (const Case& c : cases) EXPECT_EQ(button.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(ButtonTest, ReloadFetchesTheButtonSheetAndNewBuffers) {
    I3D::Button button;
    I3D::ButtonCreateInfo info = Info(8, 8, 0);
    // A texture given in the info takes the place of the button sheet at creation, but a reload
    // does not keep it and fetches the sheet instead.
    info.texture = FontSheet(0);
    button.Create(info);
    EXPECT_EQ(button.Info().texture, FontSheet(0));
    IDirect3DVertexBuffer8* before = button.mesh.vertexBuffer;
    before->AddRef();  // so that the new buffer cannot take its address
    // The old textures must be gone before the reload, or the button could be handed the cached
    // ones again.
    I3D::TextureManager::ReleaseAll();
    button.ReloadTextures(Context());
    EXPECT_EQ(button.Info().texture, Sheet());
    EXPECT_NE(button.mesh.vertexBuffer, before);
    EXPECT_EQ(button.mesh.vertices.Count(), 4);
    // Gives back the reference taken above, now that the addresses have been compared.
    before->Release();
}

}  // namespace
