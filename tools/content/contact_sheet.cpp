/*
 * Lays pictures, font sheets, sample text and rendered models out on one large image, and turns an
 * image into PNG bytes. ContactSheet stacks the bands from top to bottom: a thumbnail grid, the
 * glyph sheets, the sample lines, then the models. Text and model textures are both looked up by
 * name in the same entry list, through pointers into it, so the list must stay unchanged while a
 * sheet is drawn. EncodePng works on its own and needs no compression library.
 */
#include "tools/content/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/content/draw.h"

namespace content {
namespace {

// CRC-32 as PNG defines it, over the bytes from index from to the end; the register is inverted at
// the start and at the end. The table is built on the first call and kept.
uint32_t Crc(const std::string& bytes, size_t from) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i)
        c = table[(c ^ uint8_t(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Appends the most significant byte first, so 0x01020304 becomes 01 02 03 04. PNG fields and the
// zlib checksum both need this order.
void Be32(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

void Chunk(std::string& out, const char* type, const std::string& data) {
    Be32(out, uint32_t(data.size()));
    // Taken after the length, because the checksum covers the type and the data but not the
    // length.
    const size_t start = out.size();
    out += type;
    out += data;
    Be32(out, Crc(out, start));
}

// Sheet text: glyph cells sampled bilinearly from the font sheets.
class SheetFont {
  public:
    // Keeps pointers into entries, which must outlive the font. A sheet that is not found stays
    // null.
    explicit SheetFont(const std::vector<SheetEntry>& entries) {
        for (int i = 0; i < 4; ++i)
            for (const SheetEntry& e : entries)
                if (e.name == "TypeB" + std::to_string(i + 1) + "_white.bmp")
                    sheets_[i] = &e.picture;
    }
    // Draws like the game: each cell 1.4 x the advance, 0.2 advance to the
    // left of and below the pen; additive.
    void Draw(Image& target, const std::string& text, float x, float top, float cw, float ch,
              Color tint) const {
        float pen = x;
        for (unsigned char c : text) {
            // Each sheet holds 64 characters in 8 rows of 8. 'A' is 65, so it is on the second
            // sheet, column 1, row 0. The unsigned char keeps codes above 127 from becoming
            // negative indexes.
            const Image* sheet = sheets_[c / 64];
            // A missing sheet ends the whole text here, not just this character.
            if (!sheet) return;
            const int col = c % 8, row = (c / 8) % 8;
            const float left = pen - 0.2f * cw, cellTop = top - 0.2f * ch;
            const float w = 1.4f * cw, h = 1.4f * ch;
            for (int py = int(cellTop); py < int(cellTop + h) + 1; ++py)
                for (int px = int(left); px < int(left + w) + 1; ++px) {
                    const float u = (float(px) + 0.5f - left) / w,
                                v = (float(py) + 0.5f - cellTop) / h;
                    // The pixel box is rounded outwards, so pixels whose centre lies outside the
                    // cell are dropped here.
                    if (u < 0 || v < 0 || u >= 1 || v >= 1) continue;
                    const float g = Sample(*sheet, (float(col) + u) * 32, (float(row) + v) * 32);
                    target.AddLight(px, py, tint, g / 255.0f);
                }
            // The pen moves less than the width of a cell, so neighbouring cells overlap; adding
            // light keeps the later one from erasing the earlier.
            pen += cw;
        }
    }

  private:
    static float Sample(const Image& s, float x, float y) {
        // Pixel centres lie at .5, so after the shift 0.5 reads exactly pixel 0. The clamps below
        // repeat the border pixels at the sheet's edges.
        x -= 0.5f, y -= 0.5f;
        const int x0 = std::clamp(int(std::floor(x)), 0, s.width - 1),
                  y0 = std::clamp(int(std::floor(y)), 0, s.height - 1);
        const int x1 = std::min(x0 + 1, s.width - 1), y1 = std::min(y0 + 1, s.height - 1);
        const float fx = std::clamp(x - float(x0), 0.0f, 1.0f),
                    fy = std::clamp(y - float(y0), 0.0f, 1.0f);
        const float top = s.At(x0, y0).r + (s.At(x1, y0).r - s.At(x0, y0).r) * fx;
        const float bottom = s.At(x0, y1).r + (s.At(x1, y1).r - s.At(x0, y1).r) * fx;
        return top + (bottom - top) * fy;
    }
    const Image* sheets_[4] = {};
};

// Overwrites the target; pixels that fall outside it are skipped.
void Paste(Image& target, const Image& source, int x0, int y0) {
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            if (target.Inside(x0 + x, y0 + y)) target.At(x0 + x, y0 + y) = source.At(x, y);
}

const SheetEntry* FindEntry(const std::vector<SheetEntry>& entries, const std::string& name) {
    for (const SheetEntry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

// A small z-buffered rasteriser: orthographic view from the front right and
// above, lit from the upper left.
Image DrawModel(const SheetModel& model, const std::vector<SheetEntry>& entries, int side) {
    Image image(side, side, Color{24, 28, 36});
    std::vector<float> depth(size_t(side) * side, 1e30f);
    const SheetEntry* texture = FindEntry(entries, model.texture);
    // Swaps the four-character extension: "hull.bmp" looks for "hull_alpha.bmp". Without such an
    // entry the texture is drawn opaque.
    std::string alphaName = model.texture.empty()
                                ? ""
                                : model.texture.substr(0, model.texture.size() - 4) + "_alpha.bmp";
    const SheetEntry* alpha = FindEntry(entries, alphaName);
    // Left-handed: forward f from the eye to the model, right = up x f.
    const float f[3] = {-0.55f, -0.45f, -0.70f};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    const float fw[3] = {f[0] / fl, f[1] / fl, f[2] / fl};
    float r[3] = {fw[2], 0, -fw[0]};  // (0,1,0) x f
    const float rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    r[0] /= rl, r[2] /= rl;
    // The cross product of two perpendicular unit vectors, so it needs no normalising.
    const float u[3] = {fw[1] * r[2] - fw[2] * r[1], fw[2] * r[0] - fw[0] * r[2],
                        fw[0] * r[1] - fw[1] * r[0]};
    auto dot = [](const float* a, const float* b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (const SheetTriangle& t : model.triangles)
        for (const auto& p : t.p) {
            minX = std::min(minX, dot(p, r)), maxX = std::max(maxX, dot(p, r));
            minY = std::min(minY, dot(p, u)), maxY = std::max(maxY, dot(p, u));
        }
    // Fits the larger extent into the side less 8 pixels, so a 96-pixel picture has 88 for the
    // model and a margin of 4. The floor of 1e-3 avoids a division by zero when all points project
    // to one spot.
    const float scale = float(side - 8) / std::max({maxX - minX, maxY - minY, 1e-3f});
    const float ox = (float(side) - (maxX - minX) * scale) / 2,
                oy = (float(side) - (maxY - minY) * scale) / 2;
    const float light[3] = {-0.4f, 0.8f, 0.45f};
    for (const SheetTriangle& t : model.triangles) {
        // The game's face normal: (P0 - P1) x (P2 - P1).
        const float a[3] = {t.p[0][0] - t.p[1][0], t.p[0][1] - t.p[1][1], t.p[0][2] - t.p[1][2]};
        const float b[3] = {t.p[2][0] - t.p[1][0], t.p[2][1] - t.p[1][1], t.p[2][2] - t.p[1][2]};
        float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                      a[0] * b[1] - a[1] * b[0]};
        const float nl = std::sqrt(dot(n, n));
        // A triangle without area has no normal to divide by.
        if (nl <= 0) continue;
        n[0] /= nl, n[1] /= nl, n[2] /= nl;
        // A normal pointing the same way as the view means the triangle is seen from behind.
        const bool back = dot(n, fw) > 0;
        const float ll = std::sqrt(dot(light, light));
        // Runs from 0.35 to 1. The normal is flipped for back faces so that the visible side is
        // the one lit.
        const float shade =
            0.35f + 0.65f * std::max(0.0f, (back ? -1.0f : 1.0f) * dot(n, light) / ll);
        float sx[3], sy[3], sz[3];
        for (int k = 0; k < 3; ++k) {
            sx[k] = ox + (dot(t.p[k], r) - minX) * scale;
            // Image rows count downwards while u points up, hence the subtraction.
            sy[k] = float(side) - (oy + (dot(t.p[k], u) - minY) * scale);
            sz[k] = dot(t.p[k], fw);
        }
        // Twice the signed area on screen. Dividing the weights by it, sign included, makes them
        // positive inside the triangle for either winding; edge-on triangles are skipped because
        // they would divide by almost zero.
        const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (std::fabs(area) < 1e-6f) continue;
        const int x0 = std::max(0, int(std::min({sx[0], sx[1], sx[2]})));
        const int x1 = std::min(side - 1, int(std::max({sx[0], sx[1], sx[2]})) + 1);
        const int y0 = std::max(0, int(std::min({sy[0], sy[1], sy[2]})));
        const int y1 = std::min(side - 1, int(std::max({sy[0], sy[1], sy[2]})) + 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                const float w0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                const float w1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                const float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                // Plain linear weights are exact for depth and texture coordinates because the
                // view has no perspective.
                const float z = w0 * sz[0] + w1 * sz[1] + w2 * sz[2];
                float& d = depth[size_t(y) * side + size_t(x)];
                // Smaller is nearer; at equal depth the triangle drawn first stays.
                if (z >= d) continue;
                Color c{180, 180, 180};
                if (texture) {
                    const float tu = w0 * t.uv[0][0] + w1 * t.uv[1][0] + w2 * t.uv[2][0];
                    const float tv = w0 * t.uv[0][1] + w1 * t.uv[1][1] + w2 * t.uv[2][1];
                    const int ix = std::clamp(int(tu * float(texture->picture.width)), 0,
                                              texture->picture.width - 1);
                    const int iy = std::clamp(int(tv * float(texture->picture.height)), 0,
                                              texture->picture.height - 1);
                    // Leaves before the depth is stored, so whatever lies behind a cut-out pixel
                    // can still show. The indexes come from the texture's size, so the alpha
                    // picture must be at least as large.
                    if (alpha && alpha->picture.At(ix, iy).r < 192) continue;
                    c = texture->picture.At(ix, iy);
                }
                // Magenta at full brightness makes a back face stand out on a model not marked
                // open, where it points to a reversed or missing face.
                if (back && !model.open) c = Color{255, 0, 255};
                d = z;
                image.At(x, y) = Scale(c, back && !model.open ? 1.0f : shade);
            }
    }
    return image;
}

}  // namespace

std::string EncodePng(const Image& image) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    Be32(header, uint32_t(image.width));
    Be32(header, uint32_t(image.height));
    // The length is given because the literal contains zero bytes. The fields are 8 bits per
    // channel, RGB, and zero for compression, filter and interlace.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    Chunk(out, "IHDR", header);
    std::string raw;
    for (int y = 0; y < image.height; ++y) {
        // Each PNG row starts with its filter type; 0 means the bytes are stored unfiltered.
        raw.push_back(0);
        for (int x = 0; x < image.width; ++x) {
            const Color& c = image.At(x, y);
            raw.push_back(char(ToByte(c.r)));
            raw.push_back(char(ToByte(c.g)));
            raw.push_back(char(ToByte(c.b)));
        }
    }
    // zlib stream of stored blocks: no compressor needed for a viewing aid.
    std::string z = "\x78\x01";
    // Adler-32 of the uncompressed bytes, which zlib expects after the last block.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block has a 16-bit length, so 70000 bytes become blocks of 65535 and 4465. The test
    // for pos == 0 lets empty input still produce its one final block.
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + n >= raw.size();
        z.push_back(char(last ? 1 : 0));
        // The length is written low byte first, followed by its complement, as deflate requires.
        z.push_back(char(n & 0xFF));
        z.push_back(char(n >> 8));
        z.push_back(char(~n & 0xFF));
        z.push_back(char((~n >> 8) & 0xFF));
        z += raw.substr(pos, n);
        pos += n;
        if (last) break;
    }
    Be32(z, (b << 16) | a);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", "");
    return out;
}

Image ContactSheet(const std::vector<SheetEntry>& entries, const std::vector<SheetModel>& models) {
    constexpr int cell = 112, thumb = 96, columns = 10;
    const SheetFont font(entries);
    std::vector<const SheetEntry*> small;
    for (const SheetEntry& e : entries)
        if (e.name.rfind("TypeB", 0) != 0) small.push_back(&e);
    // Rounds up: 11 pictures need 2 rows.
    const int rows = int((small.size() + columns - 1) / columns);
    const int gridHeight = rows * (cell + 14);
    const int width = columns * cell + 16;
    const int modelRows = int((models.size() + columns - 1) / columns);
    // Must cover the steps of y below. With 20 thumbnails and 3 models the height is 882, and the
    // model row runs from 736 to 862.
    const int height = 8 + gridHeight + 16 + 256 + 16 + 200 + modelRows * (cell + 14) + 8;
    Image sheet(width, height, Color{48, 48, 56});
    for (size_t i = 0; i < small.size(); ++i) {
        const SheetEntry& e = *small[i];
        const int x = 8 + int(i % columns) * cell, y = 8 + int(i / columns) * (cell + 14);
        // Tiling pictures are shown as a 2 x 2 block of half-size copies, which brings out visible
        // seams.
        if (e.tiles) {
            const Image tile = Reduce(e.picture, thumb / 2, thumb / 2);
            for (int k = 0; k < 4; ++k)
                Paste(sheet, tile, x + (k % 2) * thumb / 2, y + (k / 2) * thumb / 2);
        } else {
            Paste(sheet, Reduce(e.picture, thumb, thumb), x, y);
        }
        std::string label = e.name.substr(0, e.name.size() - 4);
        // 17 characters at an advance of 6 take 102 pixels, which fits the 112-pixel column.
        if (label.size() > 17) label = label.substr(0, 17);
        font.Draw(sheet, label, float(x), float(y + thumb + 2), 6, 9, Color{230, 230, 230});
    }
    // The four glyph sheets at full size.
    int y = 8 + gridHeight + 8;
    int x = 8;
    for (const SheetEntry& e : entries)
        if (e.name.rfind("TypeB", 0) == 0) {
            Paste(sheet, e.picture, x, y);
            x += 256 + 12;
        }
    // Sample lines at the sizes the game uses on an 800 x 600 screen: page
    // text 0.03 x 0.05, credits 0.05, logo captions 0.06 x 0.08 and the
    // "Breaking News" title 0.12 x 0.16.
    y += 256 + 12;
    const Color panel{14, 18, 30};
    // Filled before the text, which only adds light to what is there. The panel reaches the
    // bottom, so the model labels stand on it too.
    FillRect(sheet, 0, y - 4, width, height, panel);
    const std::string line = "Supply Road: hold the ridge! 0123456789 (A-Z) @#%& gjpqy";
    // Latin-1 codes above 127, which come from the third and fourth glyph sheets.
    const std::string latin = "\xC6\xD8\xC5 \xE6\xF8\xE5 \xDF\xFC\xF1\xE9 \xA9\xB0\xBD";
    font.Draw(sheet, line + "  " + latin, 8, float(y), 12, 15, Color{255, 255, 255});
    font.Draw(sheet, line, 8, float(y + 24), 20, 15, Color{255, 255, 255});
    font.Draw(sheet, "Credits line at 0.05: Korvex 1.0", 8, float(y + 48), 20, 30,
              Color{255, 255, 255});
    font.Draw(sheet, "GNN  AlGazeera", 8, float(y + 88), 24, 24, Color{255, 255, 255});
    font.Draw(sheet, "Breaking News", 420, float(y + 88), 48, 48, Color{255, 255, 255});
    y += 200;
    for (size_t i = 0; i < models.size(); ++i) {
        const int mx = 8 + int(i % columns) * cell, my = y + int(i / columns) * (cell + 14);
        Paste(sheet, DrawModel(models[i], entries, thumb), mx, my);
        std::string label = models[i].name;
        if (label.size() > 17) label = label.substr(0, 17);
        font.Draw(sheet, label, float(mx), float(my + thumb + 2), 6, 9, Color{230, 230, 230});
    }
    return sheet;
}

}  // namespace content
