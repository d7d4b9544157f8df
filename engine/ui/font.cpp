#include "engine/ui/font.h"

#include <cmath>
#include <cstdio>

#include "engine/resources/model_vertex.h"
#include "engine/resources/texture_manager.h"
#include "engine/scene/mesh_buffer.h"
#include "engine/ui/screen_overlay.h"

namespace I3D {

namespace {

constexpr int kSheets = 4;
constexpr int kGlyphsPerSheet = 64;
constexpr float kCell = 0.125f;  // one of the 8 x 8 cells of a sheet

struct Font {
    bool built = false;
    IDirect3DTexture8* sheets[kSheets] = {};
    MeshBuffer<ModelVertex> squares{1024};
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

void Build(const RenderContext& context, Font& font) {
    FetchSheets(context, font);
    BuildSquares(font.squares);
    font.squares.UploadVertices(context.device);
    font.squares.UploadIndices(context.device);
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

// Sets the glyph's world transform; false when it cannot be placed. With no
// target size the world transform stays as it was.
bool PlaceGlyph(IDirect3DDevice8* device, TargetSize target, float px, float py, float cw,
                float ch) {
    if (target.width == 0 || target.height == 0) return true;
    float left, bottom, width, height;
    if (!SnapToPixelCentre(px - 0.2f * cw, target.width, left) ||
        !SnapToPixelCentre(py - 0.2f * ch, target.height, bottom) ||
        !SnapToPixelCentre(1.4f * cw, target.width, width) ||
        !SnapToPixelCentre(1.4f * ch, target.height, height))
        return false;
    const D3DMATRIX world = ScreenRectTransform(left, bottom, width, height);
    device->SetTransform(D3DTS_WORLD, &world);
    return true;
}

void DrawGlyph(IDirect3DDevice8* device, const MeshBuffer<ModelVertex>& squares, unsigned code) {
    if (!squares.vertexBuffer || !squares.indexBuffer) return;
    device->SetVertexShader(kModelVertexFormat);
    device->SetStreamSource(0, squares.vertexBuffer, MeshBuffer<ModelVertex>::kStride);
    device->SetIndices(squares.indexBuffer, 4 * code);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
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
    // The target cannot change while one text is drawn.
    const TargetSize target = RenderTargetSize(device);
    float px = x, py = y - charHeight;
    for (const char* p = text ? text : ""; *p; ++p) {
        const unsigned code = static_cast<unsigned char>(*p);
        device->SetTexture(0, font.sheets[code / kGlyphsPerSheet]);
        const bool placed = PlaceGlyph(device, target, px, py, charWidth, charHeight);
        px += charWidth;
        if (code == '\n') {
            px = x;
            py -= (gap + 1) * charHeight;
        } else if (placed) {
            DrawGlyph(device, font.squares, code);
        }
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
    font.squares.UploadVertices(context.device);
    font.squares.UploadIndices(context.device);
}

void ReleaseFont() {
    Font& font = TheFont();
    font.squares.ReleaseBuffers();
    for (IDirect3DTexture8*& sheet : font.sheets) sheet = nullptr;
    font.built = false;
}

}  // namespace I3D
