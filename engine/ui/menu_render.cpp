// Drawing a menu: the panel, each entry's frame and text, the submenu over it.
#include "engine/ui/button_frame.h"
#include "engine/ui/font.h"
#include "engine/ui/menu.h"
#include "engine/ui/screen_overlay.h"

namespace I3D {

void Menu::Render(const RenderContext& context) {
    if (info_.open && context.device) {
        RenderPanel(context);
        for (int32_t i = 0; i < entries_.Count(); ++i) {
            const MenuEntry& e = entries_[i];
            if (e.type == MenuEntry::kButton) RenderButtonFrame(context, e);
            DrawText(context, e.text.c_str(), e.x + e.textOffsetX,
                     e.y + e.charHeight + e.textOffsetY, e.charWidth, e.charHeight, 0.5f);
        }
        EndOverlay(context);
    }
    // An open submenu takes the clicks even under a closed parent, so it shows.
    if (submenu_) submenu_->Render(context);
}

void Menu::RenderPanel(const RenderContext& context) {
    IDirect3DDevice8* device = context.device;
    UseScreenTransforms(device);
    const D3DMATRIX world = ScreenRectTransform(posX, posY, sizeX, sizeY);
    device->SetTransform(D3DTS_WORLD, &world);
    UseOverlayBlending(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, background_);
    panel_.DrawIndexed(device, kModelVertexFormat);
}

// Every frame is blended like the panel: the button sheet's corners are
// keyed out, and the text drawn before a frame has turned blending off.
void Menu::RenderButtonFrame(const RenderContext& context, const MenuEntry& entry) {
    IDirect3DDevice8* device = context.device;
    device->SetTexture(0, buttonTexture_);
    UseScreenTransforms(device);
    const D3DMATRIX world = D3DMATRIX::Translation(entry.x, entry.y, 0);
    device->SetTransform(D3DTS_WORLD, &world);
    UseOverlayBlending(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    MeshBuffer<ModelVertex> frame(54);
    BuildButtonFrame(frame, entry.width, entry.height);
    frame.UploadVertices(device);
    frame.DrawWithoutIndices(device, kModelVertexFormat);
}

}  // namespace I3D
