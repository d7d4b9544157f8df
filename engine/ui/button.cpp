/*
 * Shows one cell of a sprite sheet as a button and tests points against its rectangle. Create
 * copies the settings and builds a unit square carrying the cell's texture coordinates; Render
 * stretches that square over the rectangle with the world transform and writes the caption on top.
 * Position and size therefore never enter the mesh, and Contains reads them straight from the
 * settings.
 */
#include "engine/ui/button.h"

#include "engine/resources/texture_manager.h"
#include "engine/ui/font.h"
#include "engine/ui/screen_overlay.h"

namespace I3D {

namespace {

constexpr const char* kButtonSheet = "Textures\\Buttons.bmp";

IDirect3DTexture8* ButtonSheet(const RenderContext& context) {
    return TextureManager::GetTexture(context, kButtonSheet, nullptr, AlphaColorKeyZero);
}

}  // namespace

void Button::Create(const ButtonCreateInfo& info) {
    info_ = info;
    if (!info_.texture && info_.context) info_.texture = ButtonSheet(*info_.context);
    BuildSquare(info_.columns < 1 ? 1 : info_.columns, info_.rows < 1 ? 1 : info_.rows);
    Upload(info_.context ? info_.context->device : nullptr);
}

void Button::BuildSquare(int32_t columns, int32_t rows) {
    const float du = 1.0f / float(columns), dv = 1.0f / float(rows);
    // With 4 columns and 2 rows, frame 5 is column 1, row 1, so its cell starts at u 0.25, v 0.5.
    const int32_t column = info_.frame % columns, row = info_.frame / columns;
    const float us = float(column) * du, vs = float(row) * dv;
    // A second Create replaces the square rather than adding one nobody draws.
    mesh.vertices.SetCount(0);
    mesh.indices.SetCount(0);
    // Texture v runs downwards while screen y runs upwards, so the lower corners take the larger
    // v.
    mesh.vertices.Append(ScreenVertex(0, 0, us, vs + dv));
    mesh.vertices.Append(ScreenVertex(1, 0, us + du, vs + dv));
    mesh.vertices.Append(ScreenVertex(1, 1, us + du, vs));
    mesh.vertices.Append(ScreenVertex(0, 1, us, vs));
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) mesh.indices.Append(i);
}

void Button::Upload(IDirect3DDevice8* device) {
    mesh.UploadVertices(device);
    mesh.UploadIndices(device);
}

void Button::ReloadTextures(const RenderContext& context) {
    info_.texture = ButtonSheet(context);
    Upload(context.device);
}

void Button::Render(const RenderContext* context) {
    if (!context || !context->device) return;
    IDirect3DDevice8* device = context->device;
    UseScreenTransforms(device);
    UseOverlayBlending(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, info_.texture);
    const D3DMATRIX world = ScreenRectTransform(info_.x, info_.y, info_.width, info_.height);
    device->SetTransform(D3DTS_WORLD, &world);
    mesh.DrawIndexed(device, kModelVertexFormat);
    if (!info_.caption.empty()) {
        // DrawText takes the top of the line and subtracts the character height: 0.8 less 0.6 puts
        // the pen 0.2 of the button's height above its lower edge.
        const float size = 0.6f * info_.height;
        DrawText(*context, info_.caption.c_str(), info_.x + 0.2f * info_.width,
                 info_.y + 0.8f * info_.height, size, size, 0.5f);
    }
    EndOverlay(*context);
}

bool Button::Contains(float px, float py) const {
    return info_.x < px && px < info_.x + info_.width && info_.y < py &&
           py < info_.y + info_.height;
}

}  // namespace I3D
