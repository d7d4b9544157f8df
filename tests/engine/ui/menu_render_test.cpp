// Drawing menus on the headless device: the panel, the nine-part button
// frames, the entries' texts, the submenu over its parent, and the states
// given back.

#include <gtest/gtest.h>

#include <string>

#include "engine/resources/texture_manager.h"
#include "engine/ui/button_frame.h"
#include "engine/ui/font.h"
#include "engine/ui/support/menu_scene.h"

namespace {

// Reads back what a menu draws from a headless device that records each draw with its textures,
// matrices and states. A test loads a menu, clears the log, renders once and then looks at the
// draws by index: the panel first, then the entries in file order, a button's frame before its
// text. The log has to be cleared just before rendering, or the indexes would count earlier draws.
// One test skips the menu and inspects the button frame's vertices directly.
class MenuRenderTest : public UiTest::MenuScene {
  protected:
    I3D::Menu menu;
    // The tests compare texture pointers, not pictures, so the names and the flag have to lead to
    // the very texture the menu uses.
    IDirect3DTexture8* Background() {
        return Texture("Textures\\Mainmenu1.bmp", "Textures\\Mainmenu1_Alpha.bmp", 0x040);
    }
    IDirect3DTexture8* ButtonTexture() {
        return Texture("Textures\\MenuButton.bmp", nullptr, 0x040);
    }
};

TEST_F(MenuRenderTest, PanelThenEachEntrysFrameAndText) {
    LoadText(menu,
             "[Properties]\nPosX=-0.5\nPosY=-0.4\nSizeX=1\nSizeY=0.8\n"
             "[b]\nText=OK\nType=Button\n[t]\nText=Hi\nType=Text\n[c]\nText=No\nType=Button\n");
    Record().ClearLog();
    menu.Render(Context());
    const auto& draws = Record().draws;
    // The order is 0 panel, 1 frame and 2 text of "OK", 3 text "Hi", 4 frame and 5 text of "No",
    // six in all.
    ASSERT_EQ(draws.size(), 1u + (1 + 1) + 1 + (1 + 1));  // each text of one sheet
    const I3D::HeadlessDraw& panel = draws[0];
    EXPECT_EQ(panel.textures[0], Background());
    EXPECT_TRUE(panel.indexed);
    EXPECT_EQ(panel.primitiveCount, 2u);
    // The world matrix holds the panel's size on its diagonal and its lower-left corner in row 3.
    EXPECT_EQ(panel.state.world.m[0][0], 1.0f);
    EXPECT_EQ(panel.state.world.m[1][1], 0.8f);
    EXPECT_EQ(panel.state.world.m[3][0], -0.5f);
    EXPECT_EQ(panel.state.world.m[3][1], -0.4f);
    EXPECT_EQ(panel.state.RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(panel.state.RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(panel.state.RenderState(D3DRS_ALPHATESTENABLE), DWORD(TRUE));

    const I3D::MenuEntry& ok = menu.Entries()[0];
    // Draws 1 and 4 are the two button frames.
    for (size_t frame : {size_t(1), size_t(4)}) {
        const I3D::HeadlessDraw& d = draws[frame];
        EXPECT_FALSE(d.indexed);
        // Nine parts of two triangles each.
        EXPECT_EQ(d.primitiveCount, 18u);
        EXPECT_EQ(d.stride, 32u);
        EXPECT_EQ(d.textures[0], ButtonTexture());
        EXPECT_EQ(d.state.RenderState(D3DRS_LIGHTING), DWORD(FALSE));
        EXPECT_TRUE(d.state.view == D3DMATRIX::Identity());
    }
    // The frame's own vertices start at (0, 0), so the world matrix has to carry it to the entry's
    // lower-left corner.
    EXPECT_EQ(draws[1].state.world.m[3][0], ok.x);
    EXPECT_EQ(draws[1].state.world.m[3][1], ok.y);
    // Every frame is blended and alpha-tested, also after a text turned both off.
    for (size_t frame : {size_t(1), size_t(4)}) {
        const I3D::DeviceState& s = draws[frame].state;
        EXPECT_EQ(s.RenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
        EXPECT_EQ(s.RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
        EXPECT_EQ(s.RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
        EXPECT_EQ(s.RenderState(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
        EXPECT_EQ(s.RenderState(D3DRS_ALPHAREF), 16u);
    }
    // The button's text starts half a character in and up.
    const std::vector<KorvexTest::DrawnGlyph> glyphs = Glyphs();
    // Three texts of two letters each.
    ASSERT_EQ(glyphs.size(), 6u);
    EXPECT_EQ(glyphs[0].draw, 2u);
    EXPECT_EQ(glyphs[0].code, unsigned('O'));
    // A glyph's square begins 0.2 of a character before its text position. The tolerance of 2 /
    // 800 is one pixel, as 800 pixels span a width of 2.
    EXPECT_NEAR(glyphs[0].left, ok.x + ok.textOffsetX - 0.2f * ok.charWidth, 2.0f / 800);
    EXPECT_NEAR(glyphs[0].bottom, ok.y + ok.textOffsetY - 0.2f * ok.charHeight, 2.0f / 600);
    ExpectFrameStates();
}

TEST_F(MenuRenderTest, ClosedMenuDrawsNothingButItsOpenSubmenuDraws) {
    WriteMenu("Sub.ini", "[x]\nText=x\n");
    // One click on this entry both opens the submenu and closes the menu that owns it.
    LoadText(menu, "[a]\nText=a\nSubmenuOnClick=Sub.ini\nCloseOnClick=true\n");
    const I3D::MenuEntry& a = menu.Entries()[0];
    ASSERT_TRUE(menu.OnClick(a.x + a.width / 2, a.y + a.height / 2));
    EXPECT_FALSE(menu.IsOpen());
    Record().ClearLog();
    menu.Render(Context());
    EXPECT_EQ(Record().draws.size(), 2u);  // the submenu's panel and its one glyph
    // Closing the parent closes its submenu too, which is why nothing is left to draw.
    menu.Close();
    Record().ClearLog();
    menu.Render(Context());
    EXPECT_TRUE(Record().draws.empty());
}

TEST_F(MenuRenderTest, FrameCornersKeepTheirSizeUpToHalfTheButton) {
    struct Case {
        float width, height, cornerX, cornerY;
    };
    // A corner is 0.025 on each axis unless that is more than half the side: a width of 0.03 cuts
    // it to 0.015, a height of 0.02 to 0.01.
    const Case cases[] = {{0.225f, 0.075f, 0.025f, 0.025f},
                          {0.03f, 0.075f, 0.015f, 0.025f},  // the middle column is empty
                          {0.5f, 0.02f, 0.025f, 0.01f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        I3D::MeshBuffer<I3D::ModelVertex> frame;
        I3D::BuildButtonFrame(frame, c.width, c.height);
        ASSERT_EQ(frame.vertices.Count(), 54);
        float minX = 1, maxX = -1;
        for (const I3D::ModelVertex& v : frame.vertices) {
            EXPECT_TRUE(v.x == 0 || v.x == c.cornerX || v.x == c.width - c.cornerX ||
                        v.x == c.width);
            EXPECT_TRUE(v.y == 0 || v.y == c.cornerY || v.y == c.height - c.cornerY ||
                        v.y == c.height);
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        }
        EXPECT_EQ(minX, 0.0f);
        EXPECT_EQ(maxX, c.width);
        // Lower-left part: texture's bottom-left quarter, bottom row first.
        const I3D::ModelVertex& ll = frame.vertices[0];
        // Each part takes six vertices, and the third is its upper-right corner.
        const I3D::ModelVertex& ur = frame.vertices[2];
        EXPECT_EQ(ll.u, 0.0f);
        EXPECT_EQ(ll.v, 1.0f);
        EXPECT_EQ(ur.x, c.cornerX);
        // A corner covers a quarter of the texture per axis. v grows downwards, so the top of the
        // lowest quarter is 1 - 0.25 = 0.75.
        EXPECT_EQ(ur.u, 0.25f);
        EXPECT_EQ(ur.v, 0.75f);
        // Upper-right part ends at the texture's top-right corner.
        const I3D::ModelVertex& last = frame.vertices[50];
        EXPECT_EQ(last.x, c.width);
        EXPECT_EQ(last.y, c.height);
        EXPECT_EQ(last.u, 1.0f);
        EXPECT_EQ(last.v, 0.0f);
    }
    // 0.03 wide: both corners take the whole width, the middle column has none.
    I3D::MeshBuffer<I3D::ModelVertex> thin;
    I3D::BuildButtonFrame(thin, 0.03f, 0.075f);
    // Vertices 6 and 7 are the left and right ends of the middle part in the bottom row. Both lie
    // at 0.015, as 0.03 - 0.015 is the same place.
    EXPECT_EQ(thin.vertices[6].x, thin.vertices[7].x);
}

TEST_F(MenuRenderTest, ReloadFetchesTexturesForTheWholeChain) {
    WriteMenu("Sub.ini", "[x]\nText=x\n");
    LoadText(menu, "[a]\nText=a\nSubmenuOnClick=Sub.ini\n");
    const I3D::MenuEntry& a = menu.Entries()[0];
    ASSERT_TRUE(menu.OnClick(a.x + a.width / 2, a.y + a.height / 2));
    // After this release the textures fetched at load time may no longer be used, so the font and
    // the menu must both fetch theirs again before the next render.
    I3D::TextureManager::ReleaseAll();
    I3D::ReloadFont(Context());
    menu.ReloadTextures(Context(), true);
    Record().ClearLog();
    menu.Render(Context());
    ASSERT_FALSE(Record().draws.empty());
    EXPECT_EQ(Record().draws[0].textures[0], Background());
    // The draws are the parent's panel, its glyph, the submenu's panel and its glyph, so the
    // submenu's panel is the last but one.
    const I3D::HeadlessDraw& subPanel = Record().draws[Record().draws.size() - 2];
    EXPECT_EQ(subPanel.textures[0], Background());
}

}  // namespace
