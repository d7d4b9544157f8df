// Buttons, menu panel and frame, cursors, the drag frame and the selection
// marker. Black (or magenta for the menu frame) is the transparent key.

#include <algorithm>
#include <cmath>

#include "tools/content/draw.h"
#include "tools/content/textures.h"

namespace content {
namespace {

const Color kBlack{0, 0, 0};
const Color kMagenta{255, 0, 255};
const Color kWhite{255, 255, 255};

// Distance outside a rounded rectangle (negative inside).
float RoundedBoxDistance(float px, float py, float x0, float y0, float x1, float y1, float r) {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;
    const float dx = std::max(std::fabs(px - cx) - hx, 0.0f);
    const float dy = std::max(std::fabs(py - cy) - hy, 0.0f);
    return std::hypot(dx, dy) - r;
}

// The full-screen toggle (cell 0 of the 8 x 8 grid) and the "Next" face
// (cell 2 of the 2 x 8 grid: x 0-127, y 32-63).
Image Buttons() {
    Image image(256, 256, kBlack);
    // Toggle: a frame with four corner arrows.
    const Color blue{120, 180, 255};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float d = RoundedBoxDistance(x + 0.5f, y + 0.5f, 2, 2, 30, 30, 5);
            if (d < 0) image.At(x, y) = {24, 34, 56};
            if (std::fabs(d + 1) < 1.2f) image.At(x, y) = blue;
        }
    const float arrows[4][2] = {{9, 9}, {23, 9}, {9, 23}, {23, 23}};
    for (const auto& a : arrows) {
        const float sx = a[0] < 16 ? -1 : 1, sy = a[1] < 16 ? -1 : 1;
        Line(image, a[0] - sx * 2, a[1] - sy * 2, a[0] + sx * 3, a[1] + sy * 3, 2, kWhite);
        FillTriangle(image, a[0] + sx * 4, a[1] + sy * 4, a[0] + sx * 4, a[1] - sy * 1,
                     a[0] - sx * 1, a[1] + sy * 4, kWhite);
    }
    // "Next" face: a plain middle where the caption goes, an arrow on the right.
    for (int y = 32; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const float d = RoundedBoxDistance(x + 0.5f, y + 0.5f, 1, 33, 127, 63, 8);
            if (d < 0) {
                const float t = float(y - 32) / 32.0f;
                image.At(x, y) = Mix(Color{40, 62, 104}, Color{16, 26, 50}, t);
            }
            if (std::fabs(d + 1.2f) < 1.2f) image.At(x, y) = {150, 190, 240};
        }
    FillTriangle(image, 108, 40, 108, 56, 120, 48, Color{230, 235, 250});
    return image;
}

// Nine-slice frame: the outer 16 texels are border, magenta outside the
// rounded corners; the top quarter also serves as the profiler bar.
Image MenuButton() {
    Image image(64, 64, kMagenta);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = RoundedBoxDistance(x + 0.5f, y + 0.5f, 0, 0, 64, 64, 12);
            if (d > 0) continue;
            const float t = float(y) / 63.0f;
            Color c = Mix(Color{64, 92, 140}, Color{22, 34, 64}, t);
            if (d > -3)
                c = Color{170, 200, 240};
            else if (d > -5)
                c = Color{36, 52, 88};
            image.At(x, y) = c;
        }
    return image;
}

// Menu panel: a framed dark plate; the alpha image makes the inside
// translucent and the border solid.
void MenuPanel(Image& image, GreyImage& alpha) {
    image = Image(256, 256, kBlack);
    alpha = GreyImage(256, 256, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const float d = RoundedBoxDistance(x + 0.5f, y + 0.5f, 0, 0, 256, 256, 18);
            if (d > 0.5f) continue;
            const float edge = Clamp01(0.5f - d);
            const float t = float(y) / 255.0f;
            Color c = Mix(Color{30, 40, 66}, Color{10, 14, 26}, t);
            float a = 0xC0;
            if (d > -4) {
                c = Color{150, 176, 220};
                a = 0xFF;
            } else if (d > -7) {
                c = Color{50, 66, 104};
                a = 0xFF;
            } else if (d > -9) {
                c = Color{90, 112, 160};
                a = 0xE0;
            }
            image.At(x, y) = c;
            alpha.At(x, y) = a * edge;
        }
}

// Arrow pointer with its tip at the top-left texel (the hot spot).
void Arrow(Image& image, Color fill) {
    const float ax = 0.5f, ay = 0.5f;
    FillTriangle(image, ax, ay, ax, ay + 20, ax + 14, ay + 14, Color{20, 20, 20});
    FillTriangle(image, ax + 1.5f, ay + 3, ax + 1.5f, ay + 16, ax + 11, ay + 12.5f, fill);
    Line(image, ax + 6, ay + 12, ax + 10, ay + 20, 3.5f, Color{20, 20, 20});
    Line(image, ax + 6.5f, ay + 12.5f, ax + 9.5f, ay + 18.5f, 1.6f, fill);
}

Image Cursor(int kind) {
    Image image(32, 32, kBlack);
    const Color colors[] = {
        {235, 235, 235}, {120, 230, 120}, {240, 80, 70}, {120, 200, 255}, {255, 170, 60}};
    Arrow(image, colors[kind]);
    const Color mark = colors[kind];
    switch (kind) {
        case 1:  // move: four-way cross
            Line(image, 16, 23, 30, 23, 2, mark);
            Line(image, 23, 16, 23, 30, 2, mark);
            FillTriangle(image, 30.5f, 23, 27, 20, 27, 26, mark);
            FillTriangle(image, 15.5f, 23, 19, 20, 19, 26, mark);
            FillTriangle(image, 23, 30.5f, 20, 27, 26, 27, mark);
            FillTriangle(image, 23, 15.5f, 20, 19, 26, 19, mark);
            break;
        case 2:  // impassable: a barred circle
            Ring(image, 23, 23, 6.5f, 2.2f, mark);
            Line(image, 18.5f, 27.5f, 27.5f, 18.5f, 2.2f, mark);
            break;
        case 3:  // select: corner brackets
            for (int sx : {-1, 1})
                for (int sy : {-1, 1}) {
                    const float cx = 23 + sx * 7.0f, cy = 23 + sy * 7.0f;
                    Line(image, cx, cy, cx - sx * 4, cy, 1.8f, mark);
                    Line(image, cx, cy, cx, cy - sy * 4, 1.8f, mark);
                }
            break;
        case 4:  // attack: crosshair
            Ring(image, 23, 23, 6, 1.6f, mark);
            Line(image, 23, 14, 23, 19, 1.6f, mark);
            Line(image, 23, 27, 23, 32, 1.6f, mark);
            Line(image, 14, 23, 19, 23, 1.6f, mark);
            Line(image, 27, 23, 32, 23, 1.6f, mark);
            break;
        default:
            break;
    }
    return image;
}

// Drag frame: bright border, near-black inside (drawn additively).
Image Drag() {
    Image image(64, 64, Color{6, 14, 6});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int edge = std::min({x, y, 63 - x, 63 - y});
            if (edge < 2)
                image.At(x, y) = {140, 255, 140};
            else if (edge < 4)
                image.At(x, y) = {30, 80, 30};
        }
    return image;
}

// Selection marker: white corner brackets on black, symmetric both ways.
Image SelectBox() {
    Image image(64, 64, kBlack);
    for (int sx : {0, 1})
        for (int sy : {0, 1}) {
            const float cx = sx ? 60.5f : 3.5f, cy = sy ? 60.5f : 3.5f;
            const float dx = sx ? -16 : 16, dy = sy ? -16 : 16;
            Line(image, cx, cy, cx + dx, cy, 3, kWhite);
            Line(image, cx, cy, cx, cy + dy, 3, kWhite);
        }
    return image;
}

}  // namespace

void WriteInterfaceTextures(PackWriter& pack) {
    pack.WriteTexture("Buttons.bmp", Buttons());
    pack.WriteTexture("MenuButton.bmp", MenuButton());
    Image panel;
    GreyImage panelAlpha;
    MenuPanel(panel, panelAlpha);
    pack.WriteTexture("Mainmenu1.bmp", panel);
    pack.WriteAlpha("Mainmenu1_Alpha.bmp", panelAlpha);
    const char* cursors[] = {"Mouse.bmp", "cursor_move.bmp", "cursor_impassable.bmp",
                             "cursor_select.bmp", "cursor_attack.bmp"};
    for (int i = 0; i < 5; ++i) pack.WriteTexture(cursors[i], Cursor(i));
    pack.WriteTexture("Drag.bmp", Drag());
    pack.WriteTexture("SelectBox.bmp", SelectBox());
}

}  // namespace content
