// The interface kit drawn by the gl device and read back: every shipped
// menu, the font at four sizes with accented letters, buttons with
// captions, and the profiler with eleven sections. Each picture is saved
// under the build folder (ui-pictures/) for a person to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/ini_loader.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/frame_capture.h"
#include "engine/platform/processor_clock.h"
#include "engine/resources/texture_manager.h"
#include "engine/scene/mesh_buffer.h"
#include "engine/ui/button.h"
#include "engine/ui/font.h"
#include "engine/ui/menu.h"
#include "engine/ui/profiler.h"
#include "engine/ui/screen_overlay.h"
#include "support/shown_device.h"

namespace {

// The window is opened at this size, and At uses it to turn screen coordinates into pixels.
constexpr UINT kW = 800, kH = 600;
constexpr D3DCOLOR kGameBlue = 0x0040B0FF;  // the mission view's clear colour

// Answers the single key "orders" and returns null for other keys. The pointer leads into the
// string itself, so it holds only until orders is changed or destroyed.
class OrdersText : public I3D::DataInterface {
  public:
    const char* GetText(const char* key) override {
        return std::string(key) == "orders" ? orders.c_str() : nullptr;
    }
    std::string orders;
};

// Draws on the gl backend and keeps the pixels of the last frame. At, Brightest and IsBackground
// read that copy, so they describe the latest Picture and mean nothing before the first one.
class UiPictures : public testing::Test {
  protected:
    // SetUp and not a constructor, because a fatal assertion has to return from a void function.
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(KORVEX_RUN_DIR);
        // Chosen before the window opens, since the device is created on the selected backend.
        I3D::SelectPlatformBackend(I3D::PlatformBackend::Gl);
        ASSERT_TRUE(KorvexTest::OpenShownDevice("UiPictures", kW, kH, shown));
        context.device = shown.device;
        // The game's frame states (depth test on, lit, clockwise culling,
        // linear filtering).
        shown.device->SetRenderState(D3DRS_ZENABLE, TRUE);
        shown.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        shown.device->SetRenderState(D3DRS_LIGHTING, TRUE);
        for (DWORD stage : {0u, 1u}) {
            shown.device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
            shown.device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            shown.device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
        }
        std::filesystem::create_directories(Folder());
    }
    void TearDown() override {
        // Font and textures belong to the device, so they go before it is closed.
        I3D::ReleaseFont();
        I3D::TextureManager::ReleaseAll();
        KorvexTest::CloseShownDevice("UiPictures", shown);
        std::filesystem::current_path(previous_);
    }
    static std::filesystem::path Folder() {
        return std::filesystem::path(KORVEX_RUN_DIR).parent_path() / "ui-pictures";
    }

    // Clears, draws, reads the frame back and saves it as <name>.png.
    template <class Draw>
    void Picture(const std::string& name, D3DCOLOR background, Draw draw) {
        IDirect3DDevice8* device = shown.device;
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
        device->BeginScene();
        draw();
        device->EndScene();
        UINT w = 0, h = 0;
        // Read before Present, after which the contents of the back buffer need not survive.
        ASSERT_TRUE(I3D::ReadBackBuffer(device, &pixels, &w, &h));
        ASSERT_EQ(w, kW);
        ASSERT_EQ(h, kH);
        EXPECT_TRUE(I3D::WritePng((Folder() / (name + ".png")).string(), pixels.data(), w, h));
        device->Present(nullptr, nullptr, nullptr, nullptr);
        // The top byte is dropped here as in At, so the two can be compared directly.
        background_ = background & 0xFFFFFF;
    }

    // The pixel under a point in screen coordinates.
    uint32_t At(float x, float y) const {
        // Screen coordinates run from -1 to 1 with y upwards, pixels from the top left. An x of 0
        // gives column 400, and an x of 1 would give 800, which the clamp brings back to 799.
        const int px = std::clamp(int((x + 1) * 0.5f * kW), 0, int(kW) - 1);
        const int py = std::clamp(int((1 - y) * 0.5f * kH), 0, int(kH) - 1);
        return pixels[size_t(py) * kW + size_t(px)] & 0xFFFFFF;
    }
    // The brightest channel inside a rectangle of screen coordinates.
    int Brightest(float x0, float y0, float x1, float y1) const {
        int most = 0;
        // A pixel is 2 / kH high and 2 / kW wide, so these steps are half a pixel and skip none.
        for (float y = y0; y < y1; y += 1.0f / kH) {
            for (float x = x0; x < x1; x += 1.0f / kW) {
                const uint32_t p = At(x, y);
                most = std::max({most, int(p >> 16), int((p >> 8) & 0xFF), int(p & 0xFF)});
            }
        }
        return most;
    }
    // An exact comparison: something drawn in the background's own colour counts as background.
    bool IsBackground(float x, float y) const { return At(x, y) == background_; }

    void ExpectMenuDrawn(const I3D::Menu& menu) {
        EXPECT_FALSE(IsBackground(menu.posX + menu.sizeX / 2, menu.posY + 0.02f));
        for (const I3D::MenuEntry& e : menu.Entries()) {
            if (e.text.empty()) continue;
            SCOPED_TRACE(e.text.c_str());
            // Upper edge of the entry's first text line. The check below searches the first four
            // character cells under it for a bright pixel, so an entry may start with a thin
            // letter.
            const float top = e.y + e.charHeight + e.textOffsetY;
            EXPECT_GT(Brightest(e.x + e.textOffsetX, top - e.charHeight,
                                e.x + e.textOffsetX + 4 * e.charWidth, top),
                      200);
            if (e.type == I3D::MenuEntry::kButton) {
                // 0.004 is 1.6 pixels in from the left edge at half height, so this tests the
                // button's face.
                EXPECT_FALSE(IsBackground(e.x + 0.004f, e.y + e.height / 2));
            }
        }
    }

    KorvexTest::ShownDevice shown;
    I3D::RenderContext context;
    std::vector<uint32_t> pixels;

  private:
    std::filesystem::path previous_;
    uint32_t background_ = 0;
};

TEST_F(UiPictures, EveryShippedMenu) {
    OrdersText data;
    const IniLoader mission("Missions\\pa01.ini");
    // The text comes from a real mission file and reaches a menu through the data interface. No
    // command interface is given, as nothing is clicked here.
    data.orders = mission.GetValue("Properties", "Orders");
    struct Shown {
        const char* file;
        D3DCOLOR background;
    };
    const Shown menus[] = {{"MainMenu.ini", 0},
                           {"MainGame.ini", kGameBlue},
                           {"Orders.ini", kGameBlue},
                           {"MissionComplete.ini", kGameBlue},
                           {"MissionFailed.ini", kGameBlue},
                           {"Options.ini", 0},
                           {"Help.ini", kGameBlue}};
    for (const Shown& s : menus) {
        SCOPED_TRACE(s.file);
        // A new menu for each file, so nothing carries over from the one before.
        I3D::Menu menu;
        I3D::MenuLoadInfo info;
        info.context = &context;
        info.file = s.file;
        info.data = &data;
        menu.Load(info);
        const std::string name = std::filesystem::path(s.file).stem().string();
        Picture("menu-" + name, s.background, [&] { menu.Render(context); });
        ExpectMenuDrawn(menu);
    }
}

TEST_F(UiPictures, SubmenuOverItsParent) {
    I3D::Menu menu;
    I3D::MenuLoadInfo info;
    info.context = &context;
    info.file = "MainMenu.ini";
    menu.Load(info);
    const I3D::MenuEntry& options = menu.Entries()[4];
    // The index depends on the order of entries in the shipped file, so the text is checked before
    // the click.
    ASSERT_STREQ(options.text.c_str(), "Options");
    ASSERT_TRUE(menu.OnClick(options.x + 0.05f, options.y + options.height / 2));
    Picture("menu-MainMenu-Options", 0, [&] { menu.Render(context); });
    // The parent is drawn in the same frame, so the pixels show whether the submenu can be read on
    // top of it.
    ExpectMenuDrawn(*menu.Submenu());
}

TEST_F(UiPictures, FourFontSizesWithAccentedLetters) {
    // The escapes are single bytes above 127, which select glyphs in the upper two sheets. A hex
    // escape also swallows hex digits that follow it, so a digit or a letter from a to f must not
    // come directly after one.
    const char* lines[] = {"Korvex 0123456789 !?&%", "Caf\xe9 Z\xfcrich \xc6r\xf8 \xd6l Se\xf1or",
                           "D\xe9j\xe0 vu \xdf \xff \xc7\xe0 \xbf\xa1 \xa9 \xb0"};
    const float sizes[] = {0.025f, 0.035f, 0.05f, 0.08f};
    Picture("fonts", 0, [&] {
        // Three lines for each size, 1.5 sizes apart, take 4.5 * 0.19 = 0.855 in all. The text
        // ends near y = 0.1, and the corner tested last stays empty.
        float y = 0.95f;
        for (float size : sizes) {
            for (const char* line : lines) {
                I3D::DrawText(context, line, -0.95f, y, size * 0.75f, size, 0.5f);
                y -= size * 1.5f;
            }
        }
    });
    // Follows the same path as the drawing above, three lines at a time; a change to the spacing
    // there has to be made here too.
    float y = 0.95f;
    for (float size : sizes) {
        SCOPED_TRACE(size);
        EXPECT_GT(Brightest(-0.95f, y - size, -0.95f + 6 * size * 0.75f, y), 220);
        // The accented line: "Caf" then an e with an acute accent above it.
        const float accent = -0.95f + 3 * size * 0.75f;
        // The second line begins 1.5 sizes below the first, and its fourth cell is three character
        // widths in: for size 0.08, x = -0.95 + 0.18 = -0.77.
        EXPECT_GT(Brightest(accent, y - 1.5f * size - size, accent + size * 0.75f, y - 1.5f * size),
                  200);
        y -= 3 * size * 1.5f;
    }
    EXPECT_TRUE(IsBackground(0.9f, -0.9f));
}

// The glyphs of one text as the font's rule draws them, one draw per glyph:
// the cell of each byte snapped to pixel centres as the world transform of
// the byte's unit square.
void DrawGlyphByGlyph(const I3D::RenderContext& context, const char* text, float x, float y,
                      float cw, float ch) {
    I3D::MeshBuffer<I3D::ModelVertex> squares;
    IDirect3DDevice8* device = context.device;
    // Four vertices for each byte, so the square of byte c starts at vertex 4 * c. A sheet is a
    // grid of 8 by 8 cells: byte 65 has column 1 and row 0, at us = 0.125 and vs = 0.
    for (int c = 0; c < 256; ++c) {
        const float us = float(c % 8) * 0.125f, vs = float((c / 8) % 8) * 0.125f;
        // The lower corners take the larger texture coordinate, because v grows downwards while
        // screen y grows upwards.
        squares.vertices.Append(I3D::ScreenVertex(0, 0, us, vs + 0.125f));
        squares.vertices.Append(I3D::ScreenVertex(1, 0, us + 0.125f, vs + 0.125f));
        squares.vertices.Append(I3D::ScreenVertex(1, 1, us + 0.125f, vs));
        squares.vertices.Append(I3D::ScreenVertex(0, 1, us, vs));
    }
    // One pair of triangles serves all the squares; the base vertex of each draw selects the byte.
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) squares.indices.Append(i);
    squares.UploadVertices(device);
    squares.UploadIndices(device);
    const auto snap = [](float v, float size) {
        // Truncates to a whole pixel, then adds half of one: with 800 pixels, 0 becomes 0.00125.
        // Widths and heights pass through the same rule, so 1.4 * 0.021 = 0.0294 becomes 0.02875,
        // or 11.5 pixels.
        return (float(int((v + 1) * size * 0.5f)) + 0.5f) * 2 / size - 1;
    };
    I3D::UseScreenTransforms(device);
    // Source and target are simply added. The sum does not depend on the order of the glyphs,
    // which is why drawing sheet by sheet can give the same pixels.
    I3D::UseOverlayBlending(device, D3DBLEND_ONE, D3DBLEND_ONE);
    // x and y name the upper left corner of the text, while py is the lower edge of the current
    // line.
    float px = x, py = y - ch;
    for (const char* p = text; *p; ++p) {
        // Read as unsigned, or bytes above 127 would turn negative and pick a wrong sheet and
        // vertex.
        const unsigned code = static_cast<unsigned char>(*p);
        char sheet[64];
        std::snprintf(sheet, sizeof sheet, "Textures\\TypeB%u_white.bmp", code / 64 + 1);
        device->SetTexture(0, I3D::TextureManager::GetTexture(context, sheet, nullptr, 0));
        // The square is 1.4 characters wide and high and starts 0.2 before the cell, so
        // neighbouring glyphs overlap.
        const D3DMATRIX world = I3D::ScreenRectTransform(
            snap(px - 0.2f * cw, float(kW)), snap(py - 0.2f * ch, float(kH)),
            snap(1.4f * cw, float(kW)), snap(1.4f * ch, float(kH)));
        device->SetTransform(D3DTS_WORLD, &world);
        px += cw;
        // A line feed draws nothing, and setting px back to x also cancels the advance just made
        // for it.
        if (code == '\n') {
            px = x;
            py -= 1.5f * ch;
            continue;
        }
        device->SetVertexShader(I3D::kModelVertexFormat);
        device->SetStreamSource(0, squares.vertexBuffer, 32);
        device->SetIndices(squares.indexBuffer, 4 * code);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
    }
    I3D::EndOverlay(context);
}

// Drawn a sheet at a time, a text has the pixels of drawing it glyph by
// glyph: overlapping cells of other sheets, a line feed, a background the
// additive glyphs saturate in places.
TEST_F(UiPictures, TextDrawnBySheetsMatchesGlyphByGlyph) {
    // The bytes fall in all four sheets: 9 in the first, O in the second, \xbf in the third and
    // \xe9 in the fourth.
    const char* text = "Orders: 12 ships\nCaf\xe9 \xc6r\xf8 Se\xf1or \xbf\xa1 \xa9 9%";
    std::vector<uint32_t> bySheets;
    for (float size : {0.03f, 0.05f, 0.11f}) {
        SCOPED_TRACE(size);
        const float x = -0.93f + size, y = 0.9f - 3 * size;
        Picture("text-by-sheets", 0x00606060,
                [&] { I3D::DrawText(context, text, x, y, size * 0.7f, size, 0.5f); });
        // Copied, because the next Picture overwrites pixels.
        bySheets = pixels;
        Picture("text-glyph-by-glyph", 0x00606060,
                [&] { DrawGlyphByGlyph(context, text, x, y, size * 0.7f, size); });
        // Without this, two pictures with no text at all would also match.
        EXPECT_GT(Brightest(x, y - size, x + 5 * size, y), 220);
        EXPECT_TRUE(bySheets == pixels);
    }
}

TEST_F(UiPictures, ButtonsWithCaptions) {
    I3D::Button next, fullscreen;
    // One info describes all three buttons in turn, so a field that is not set again keeps the
    // value of the button before.
    I3D::ButtonCreateInfo info;
    info.context = &context;
    info.columns = 2;
    info.rows = 8;
    info.frame = 2;
    info.x = 0.6f;
    info.y = -1.0f;
    info.width = 0.4f;
    info.height = 0.1f;
    info.caption = "Next";
    next.Create(info);
    info.columns = info.rows = 8;
    info.frame = 0;
    // The small button runs from 0.94 to 0.99 both ways, and the point tested below, 0.965, is its
    // centre.
    info.x = info.y = 0.94f;
    info.width = info.height = 0.05f;
    info.caption = "";
    fullscreen.Create(info);
    I3D::Button big;
    info.x = -0.5f;
    info.y = -0.2f;
    info.width = 0.8f;
    info.height = 0.2f;
    info.columns = 2;
    info.rows = 8;
    info.frame = 2;
    info.caption = "Start";
    big.Create(info);
    Picture("buttons", kGameBlue, [&] {
        next.Render(&context);
        fullscreen.Render(&context);
        big.Render(&context);
    });
    EXPECT_FALSE(IsBackground(0.62f, -0.95f));
    EXPECT_FALSE(IsBackground(0.965f, 0.965f));
    // The caption: 0.6 heights per character, from 0.2 of the width in, its
    // top at 0.8 of the height.
    EXPECT_GT(Brightest(-0.34f, -0.16f, -0.1f, -0.04f), 220);
    // Between the button's left edge at -0.5 and the caption, which begins at -0.5 + 0.2 * 0.8 =
    // -0.34, so the face is tested and not the text.
    EXPECT_FALSE(IsBackground(-0.45f, -0.1f));
}

TEST_F(UiPictures, ProfilerWithElevenSections) {
    const char* names[] = {"Sp, Handlers",  "World::Physics", "MissionGoals", "ClrScr, Matrices",
                           "World::Render", "Overlay",        "Present",      "Windows",
                           "Cursor",        "BeginScene",     "TestCoop"};
    // Fixed steps of 16 ms, set before Create, keep the read-outs independent of how fast the
    // machine is.
    I3D::ScriptProcessorClock(0, 16);
    I3D::Profiler profiler;
    profiler.Create(context);
    for (int i = 0; i < 11; ++i) {
        profiler.Name(i, names[i]);
        // As 7 and 11 have no common factor, i * 7 % 11 takes the values 0 to 10 once each, in the
        // order 0, 7, 3, 10 and so on. The bars thus differ in length and are not sorted.
        profiler.Section(i)->average = 0.0004f * float((i * 7) % 11 + 1);
        // A share moves only a twentieth of the way in each frame, so from zero a single frame
        // would show far too small a number.
        profiler.Section(i)->share = profiler.Section(i)->average / 0.016f;
    }
    profiler.visible = true;
    Picture("profiler", kGameBlue, [&] {
        shown.device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        shown.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        shown.device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        profiler.Render(context);
    });
    // TearDown does not reset the clock, so the test does it itself.
    I3D::UseWallProcessorClock();
    const float h = 1.8f / 22;
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        const float y = 0.9f - float(i + 1) * 1.8f / 12;
        // Just inside the left edge at -0.9. Even the shortest bar, 1/66 of 1.8 or 0.027 wide,
        // covers this point.
        EXPECT_FALSE(IsBackground(-0.89f, y + h / 2));
        // A bar holding the whole total would end at -0.9 + 1.8 = 0.9, so nothing may reach 0.95.
        EXPECT_TRUE(IsBackground(0.95f, y + h / 2));
    }
}

}  // namespace
