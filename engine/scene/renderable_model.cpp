#include "engine/scene/renderable_model.h"

#include "engine/resources/texture_manager.h"

namespace I3D {

void RenderableModel::Render(const RenderContext* context) {
    if (!model || !context || !context->device) return;
    IDirect3DDevice8* device = context->device;
    if (world) device->SetTransform(D3DTS_WORLD, world.get());
    if (!texture) {
        if (auto path = model->TexturePath())
            texture = TextureManager::GetTexture(*context, path->c_str(), nullptr, 0);
    }
    device->SetTexture(0, texture);
    model->Render(*context);
}

}  // namespace I3D
