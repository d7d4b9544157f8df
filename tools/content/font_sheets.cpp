#include "tools/content/font_sheets.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <stdexcept>

namespace content {
namespace {

constexpr int kCell = 32;
constexpr int kSheet = 8 * kCell;
// The renderer draws a cell 1.4 times the character advance, so the pen box
// is the middle 1/1.4 of the cell: ink goes there, with the baseline at
// about 80 % of the cell height and descenders in the bottom margin.
constexpr int kBaseline = 25;
constexpr int kPixelSize = 26;
constexpr int kMaxInkWidth = 27;

class Face {
  public:
    explicit Face(const std::string& file) {
        if (FT_Init_FreeType(&library_)) throw std::runtime_error("FreeType does not start");
        if (FT_New_Face(library_, file.c_str(), 0, &face_)) {
            FT_Done_FreeType(library_);
            throw std::runtime_error("cannot open font " + file);
        }
        FT_Set_Pixel_Sizes(face_, 0, kPixelSize);
    }
    ~Face() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // Renders one character into its cell; wide glyphs are squeezed.
    void Draw(Image& sheet, unsigned code, int cellX, int cellY) {
        FT_Matrix squeeze{0x10000, 0, 0, 0x10000};
        FT_Set_Transform(face_, nullptr, nullptr);
        if (!Render(code)) return;
        const int natural = int(face_->glyph->bitmap.width);
        if (natural > kMaxInkWidth) {
            squeeze.xx = FT_Fixed(0x10000 * kMaxInkWidth / natural);
            FT_Set_Transform(face_, &squeeze, nullptr);
            if (!Render(code)) return;
        }
        const FT_GlyphSlot g = face_->glyph;
        const int w = int(g->bitmap.width), h = int(g->bitmap.rows);
        // Centre the ink horizontally: the font is drawn at a fixed advance.
        const int left = cellX * kCell + (kCell - w) / 2;
        const int top = cellY * kCell + kBaseline - g->bitmap_top;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int px = left + x, py = top + y;
                if (px < cellX * kCell || px >= (cellX + 1) * kCell) continue;
                if (py < cellY * kCell || py >= (cellY + 1) * kCell) continue;
                const float v = g->bitmap.buffer[y * g->bitmap.pitch + x];
                Color& c = sheet.At(px, py);
                c.r = c.g = c.b = std::max(c.r, v);
            }
    }

  private:
    bool Render(unsigned code) {
        const FT_UInt index = FT_Get_Char_Index(face_, code);
        if (index == 0) return false;
        if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL)) return false;
        return FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) == 0;
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

bool Printable(unsigned code) {
    return (code >= 33 && code < 127) || code >= 161;
}

}  // namespace

void WriteFontSheets(PackWriter& pack, const std::string& fontFile) {
    Face face(fontFile);
    for (int sheet = 0; sheet < 4; ++sheet) {
        Image image(kSheet, kSheet);
        for (int i = 0; i < 64; ++i) {
            const unsigned code = unsigned(sheet * 64 + i);
            if (Printable(code)) face.Draw(image, code, i % 8, i / 8);
        }
        pack.WriteTexture("TypeB" + std::to_string(sheet + 1) + "_white.bmp", image);
    }
}

}  // namespace content
