/*
 * Draws a window's menu as flat coloured quads in immediate-mode GL. PaintMenuStrip fetches a
 * picture of boxes and labels, enters a plain 2-D state, draws the boxes and then the labels over
 * them, and restores the state. Text uses no texture: each set glyph bit becomes a one-pixel quad.
 * The drawing helpers run between glBegin and glEnd, so they may issue only colour and vertex
 * calls.
 */
#include "engine/platform/d3d/menu_strip.h"

// Must come before the GL headers: glext.h declares its function prototypes only when this is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "engine/platform/window/glyph_font.h"
#include "engine/platform/window/menu_bar.h"

namespace I3D::D3D {

namespace {

void Colour(uint32_t rgb) {
    // The colour is read as 0xRRGGBB, so 0xFF8000 gives 255, 128, 0; the casts drop any higher
    // bits.
    glColor3ub(GLubyte(rgb >> 16), GLubyte(rgb >> 8), GLubyte(rgb));
}

void Quad(int x, int y, int width, int height) {
    glVertex2i(x, y);
    glVertex2i(x + width, y);
    glVertex2i(x + width, y + height);
    glVertex2i(x, y + height);
}

void DrawLabel(const Windows::MenuPicture::Label& label) {
    Colour(label.rgb);
    int x = label.x;
    for (char c : label.text) {
        for (int row = 0; row < Windows::kGlyphHeight; ++row) {
            const uint8_t bits = Windows::GlyphRow(c, row);
            // Bit 0x10 is the leftmost column, so a row of 0x12 lights columns 0 and 3.
            for (int col = 0; col < Windows::kGlyphWidth; ++col)
                if (bits & (0x10 >> col)) Quad(x + col, label.y + row, 1, 1);
        }
        x += Windows::kGlyphAdvance;
    }
}

// A clean fixed-function state for flat 2-D quads in window pixels, y down.
void EnterFlatState(int width, int height) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // Texturing is switched per unit, so each one is visited. Counting down leaves unit 0 active
    // at the end.
    for (GLint u = units - 1; u >= 0; --u) {
        glActiveTexture(GL_TEXTURE0 + GLenum(u));
        glDisable(GL_TEXTURE_2D);
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_SCISSOR_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_FLAT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    // The attribute stacks do not hold matrices, so both matrices are saved on their own stacks.
    glPushMatrix();
    glLoadIdentity();
    // Bottom and top are given swapped, which puts y = 0 at the top edge to match the picture's
    // coordinates.
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void LeaveFlatState() {
    // The matrices go back before the attributes, because glPopAttrib also restores the matrix
    // mode that these calls change.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}

}  // namespace

void PaintMenuStrip(HWND window, int drawableWidth, int drawableHeight) {
    Windows::MenuPicture picture;
    // Returning before any GL call leaves the state untouched when there is no menu picture.
    if (!Windows::MenuBarPictureOf(window, &picture)) return;
    EnterFlatState(drawableWidth, drawableHeight);
    glBegin(GL_QUADS);
    for (const auto& box : picture.boxes) {
        Colour(box.rgb);
        Quad(box.rect.x, box.rect.y, box.rect.width, box.rect.height);
    }
    for (const auto& label : picture.labels) DrawLabel(label);
    glEnd();
    LeaveFlatState();
}

}  // namespace I3D::D3D
