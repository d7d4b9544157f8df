#include "engine/ui/font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/resources/model_vertex.h"
#include "engine/resources/texture_manager.h"
#include "engine/scene/mesh_buffer.h"
#include "engine/ui/screen_overlay.h"

namespace I3D {

namespace {

constexpr int kSheets = 4;
constexpr int kGlyphsPerSheet = 64;
constexpr float kCell = 0.125f;  // one of the 8 x 8 cells of a sheet
// The squares of a text are written into the next of a few buffers, from
// its start: what a text draws depends on the text alone, and the draws of a
// frame keep their vertices until that many texts later. A buffer holds at
// most this many glyphs, which 16-bit indices can address.
constexpr int kTextBuffers = 64;
constexpr UINT kDrawGlyphs = 8192;

// A glyph cell on the screen: its lower-left corner and size.
struct PlacedGlyph {
    float left = 0, bottom = 0, width = 1, height = 1;
    unsigned code = 0;
};

struct Font {
    bool built = false;
    IDirect3DTexture8* sheets[kSheets] = {};
    // The unit square of every byte value: the glyph's texture corners.
    MeshBuffer<ModelVertex> squares{1024};
    struct TextBuffer {
        IDirect3DVertexBuffer8* vertices = nullptr;
        UINT glyphs = 0;  // room for
    };
    TextBuffer texts[kTextBuffers];
    int nextText = 0;
    IDirect3DIndexBuffer8* quads = nullptr;  // two triangles per glyph of a draw
    std::vector<PlacedGlyph> glyphs;         // the text being drawn
    std::vector<const PlacedGlyph*> batch;   // the glyphs of one draw
};

Font& TheFont() {
    static Font font;
    return font;
}

void FetchSheets(const RenderContext& context, Font& font) {
    for (int i = 0; i < kSheets; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Textures\\TypeB%d_white.bmp", i + 1);
        font.sheets[i] = TextureManager::GetTexture(context, name, nullptr, 0);
    }
}

// Four corners per byte value in code order, counter-clockwise from the
// lower left; rows of a sheet are counted from its top.
void BuildSquares(MeshBuffer<ModelVertex>& squares) {
    squares.vertices.SetCount(0);
    squares.indices.SetCount(0);
    for (int c = 0; c < kSheets * kGlyphsPerSheet; ++c) {
        const float us = float(c % 8) * kCell, vs = float((c / 8) % 8) * kCell;
        squares.vertices.Append(ScreenVertex(0, 0, us, vs + kCell));
        squares.vertices.Append(ScreenVertex(1, 0, us + kCell, vs + kCell));
        squares.vertices.Append(ScreenVertex(1, 1, us + kCell, vs));
        squares.vertices.Append(ScreenVertex(0, 1, us, vs));
    }
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) squares.indices.Append(i);
}

void ReleaseBuffers(Font& font) {
    for (Font::TextBuffer& text : font.texts) {
        if (text.vertices) text.vertices->Release();
        text = {};
    }
    if (font.quads) font.quads->Release();
    font.quads = nullptr;
    font.nextText = 0;
}

// Makes text's buffer anew with room for count glyphs (at least 64).
bool MakeTextBuffer(IDirect3DDevice8* device, Font::TextBuffer& text, UINT count) {
    if (text.vertices) text.vertices->Release();
    text = {};
    UINT room = 64;
    while (room < count) room *= 2;
    if (FAILED(device->CreateVertexBuffer(room * 4 * MeshBuffer<ModelVertex>::kStride,
                                          D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                          &text.vertices)) ||
        !text.vertices) {
        text = {};
        return false;
    }
    text.glyphs = room;
    return true;
}

// New text buffers and the indices of the glyphs' squares (the square's six
// indices, 4 vertices further on for each glyph).
void MakeBuffers(IDirect3DDevice8* device, Font& font) {
    ReleaseBuffers(font);
    if (!device ||
        FAILED(device->CreateIndexBuffer(kDrawGlyphs * 6 * sizeof(uint16_t), D3DUSAGE_WRITEONLY,
                                         D3DFMT_INDEX16, D3DPOOL_MANAGED, &font.quads)) ||
        !font.quads)
        return;
    BYTE* data = nullptr;
    if (FAILED(font.quads->Lock(0, 0, &data, 0)) || !data) {
        ReleaseBuffers(font);
        return;
    }
    auto* indices = reinterpret_cast<uint16_t*>(data);
    for (UINT glyph = 0; glyph < kDrawGlyphs; ++glyph)
        for (int i = 0; i < 6; ++i) *indices++ = uint16_t(4 * glyph + font.squares.indices[i]);
    font.quads->Unlock();
    for (Font::TextBuffer& text : font.texts) MakeTextBuffer(device, text, 0);
}

// The next text buffer, with room for count glyphs; null when it cannot be made.
IDirect3DVertexBuffer8* TextBufferFor(IDirect3DDevice8* device, Font& font, UINT count) {
    Font::TextBuffer& text = font.texts[font.nextText];
    font.nextText = (font.nextText + 1) % kTextBuffers;
    if (text.glyphs < count && !MakeTextBuffer(device, text, count)) return nullptr;
    return text.vertices;
}

void Build(const RenderContext& context, Font& font) {
    FetchSheets(context, font);
    BuildSquares(font.squares);
    MakeBuffers(context.device, font);
    font.built = true;
}

// Moves v to the centre of the pixel it falls in on a target size pixels
// across. False when v (or the pixel number) is not a finite int.
bool SnapToPixelCentre(float v, UINT size, float& snapped) {
    const float pixel = (v + 1) * float(size) * 0.5f;
    if (!(pixel > -2147483648.0f && pixel < 2147483648.0f)) return false;
    const int i = int(pixel);
    snapped = (float(i) + 0.5f) * 2 / float(size) - 1;
    return true;
}

struct TargetSize {
    UINT width = 0, height = 0;
};

TargetSize RenderTargetSize(IDirect3DDevice8* device) {
    TargetSize size;
    IDirect3DSurface8* target = nullptr;
    if (SUCCEEDED(device->GetRenderTarget(&target)) && target) {
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(target->GetDesc(&desc))) size = {desc.Width, desc.Height};
        target->Release();
    }
    return size;
}

// The glyph cell of the pen position snapped to pixel centres; false when
// it cannot be placed.
bool PlaceGlyph(TargetSize target, float px, float py, float cw, float ch, PlacedGlyph& glyph) {
    return SnapToPixelCentre(px - 0.2f * cw, target.width, glyph.left) &&
           SnapToPixelCentre(py - 0.2f * ch, target.height, glyph.bottom) &&
           SnapToPixelCentre(1.4f * cw, target.width, glyph.width) &&
           SnapToPixelCentre(1.4f * ch, target.height, glyph.height);
}

// Glyph squares overlap by 0.2 characters. Blending adds them, so the order
// they are drawn in is free, unless the depth test lets only the first
// square drawn at a pixel through (all squares lie at the same depth).
bool OverlapOrderMatters(IDirect3DDevice8* device) {
    DWORD test = FALSE, write = FALSE, function = D3DCMP_LESSEQUAL;
    device->GetRenderState(D3DRS_ZENABLE, &test);
    device->GetRenderState(D3DRS_ZWRITEENABLE, &write);
    device->GetRenderState(D3DRS_ZFUNC, &function);
    return test != D3DZB_FALSE && write && (function == D3DCMP_LESS || function == D3DCMP_NOTEQUAL);
}

// The squares of the glyphs, as the unit squares of their codes stretched
// over their cells.
void WriteSquares(const Font& font, const PlacedGlyph* const* glyphs, size_t count,
                  ModelVertex* out) {
    for (size_t g = 0; g < count; ++g) {
        const PlacedGlyph& glyph = *glyphs[g];
        const ModelVertex* square = &font.squares.vertices[int(4 * glyph.code)];
        for (int corner = 0; corner < 4; ++corner) {
            ModelVertex v = square[corner];
            // The world transform's product for a corner at 0 or 1.
            v.x = v.x == 0 ? glyph.left : glyph.left + glyph.width;
            v.y = v.y == 0 ? glyph.bottom : glyph.bottom + glyph.height;
            *out++ = v;
        }
    }
}

int SheetOf(const PlacedGlyph& glyph) {
    return int(glyph.code) / kGlyphsPerSheet;
}

// The text's glyphs in the order they are drawn: by sheet, each sheet's in
// text order; where the overlaps' order matters, in text order.
void OrderGlyphs(IDirect3DDevice8* device, Font& font) {
    font.batch.clear();
    if (OverlapOrderMatters(device)) {
        for (const PlacedGlyph& glyph : font.glyphs) font.batch.push_back(&glyph);
        return;
    }
    for (int sheet = 0; sheet < kSheets; ++sheet)
        for (const PlacedGlyph& glyph : font.glyphs)
            if (SheetOf(glyph) == sheet) font.batch.push_back(&glyph);
}

// One draw for each run of glyphs of one sheet; a text of more glyphs than
// one draw takes goes through its buffer in parts.
void DrawGlyphs(IDirect3DDevice8* device, Font& font) {
    if (!font.quads || font.glyphs.empty()) return;
    OrderGlyphs(device, font);
    const UINT total = UINT(font.batch.size());
    IDirect3DVertexBuffer8* buffer = TextBufferFor(device, font, std::min(total, kDrawGlyphs));
    if (!buffer) return;
    constexpr UINT kStride = MeshBuffer<ModelVertex>::kStride;
    device->SetVertexShader(kModelVertexFormat);
    device->SetStreamSource(0, buffer, kStride);
    for (UINT part = 0; part < total; part += kDrawGlyphs) {
        const PlacedGlyph* const* glyphs = font.batch.data() + part;
        const UINT count = std::min(kDrawGlyphs, total - part);
        BYTE* data = nullptr;
        if (FAILED(buffer->Lock(0, count * 4 * kStride, &data, 0)) || !data) return;
        WriteSquares(font, glyphs, count, reinterpret_cast<ModelVertex*>(data));
        buffer->Unlock();
        for (UINT first = 0; first < count;) {
            const int sheet = SheetOf(*glyphs[first]);
            UINT end = first + 1;
            while (end < count && SheetOf(*glyphs[end]) == sheet) ++end;
            device->SetTexture(0, font.sheets[sheet]);
            device->SetIndices(font.quads, 4 * first);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4 * (end - first), 0,
                                         2 * (end - first));
            first = end;
        }
    }
}

}  // namespace

void DrawText(const RenderContext& context, const char* text, float x, float y, float charWidth,
              float charHeight, float gap) {
    IDirect3DDevice8* device = context.device;
    if (!device) return;
    Font& font = TheFont();
    if (!font.built) Build(context, font);
    UseScreenTransforms(device);
    UseOverlayBlending(device, D3DBLEND_ONE, D3DBLEND_ONE);
    device->SetTexture(0, nullptr);
    // The target cannot change while one text is drawn. Without its size
    // the glyphs are the unit squares under the world transform as it is.
    const TargetSize target = RenderTargetSize(device);
    const bool snapped = target.width != 0 && target.height != 0;
    font.glyphs.clear();
    PlacedGlyph last;  // the last cell placed, line feeds included
    bool anyPlaced = false;
    int lastSheet = -1;
    float px = x, py = y - charHeight;
    for (const char* p = text ? text : ""; *p; ++p) {
        PlacedGlyph glyph;
        glyph.code = static_cast<unsigned char>(*p);
        lastSheet = SheetOf(glyph);
        const bool placed = !snapped || PlaceGlyph(target, px, py, charWidth, charHeight, glyph);
        if (snapped && placed) {
            last = glyph;
            anyPlaced = true;
        }
        px += charWidth;
        if (glyph.code == '\n') {
            px = x;
            py -= (gap + 1) * charHeight;
        } else if (placed) {
            font.glyphs.push_back(glyph);
        }
    }
    if (snapped && !font.glyphs.empty()) {
        const D3DMATRIX identity = D3DMATRIX::Identity();
        device->SetTransform(D3DTS_WORLD, &identity);
    }
    DrawGlyphs(device, font);
    // What drawing glyph by glyph would leave: the last character's sheet
    // and the last placed cell as the world transform.
    if (lastSheet >= 0) device->SetTexture(0, font.sheets[lastSheet]);
    if (anyPlaced) {
        const D3DMATRIX world =
            ScreenRectTransform(last.left, last.bottom, last.width, last.height);
        device->SetTransform(D3DTS_WORLD, &world);
    }
    EndOverlay(context);
}

void ReloadFont(const RenderContext& context) {
    Font& font = TheFont();
    if (!font.built) {
        if (context.device) Build(context, font);
        return;
    }
    FetchSheets(context, font);
    MakeBuffers(context.device, font);
}

void ReleaseFont() {
    Font& font = TheFont();
    ReleaseBuffers(font);
    for (IDirect3DTexture8*& sheet : font.sheets) sheet = nullptr;
    font.built = false;
}

}  // namespace I3D
