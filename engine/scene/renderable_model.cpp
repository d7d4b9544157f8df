#include "engine/scene/renderable_model.h"

#include "engine/core/exceptions.h"
#include "engine/resources/texture_manager.h"

namespace I3D {

void RenderableModel::Render(const RenderContext* context) {
    if (!model || !context || !context->device) return;
    IDirect3DDevice8* device = context->device;
    if (world) device->SetTransform(D3DTS_WORLD, world.get());
    if (!texture && !model->textureName.empty()) {
        auto path = model->TexturePath();
        // A name that would leave the game's folder is never opened; it
        // fails as any other texture file that is not there.
        if (!path)
            IEX::ThrowText("TextureManager::Load: Couldn't open texture file: Textures\\%s",
                           model->textureName.c_str());
        texture = TextureManager::GetTexture(*context, path->c_str(), nullptr, 0);
    }
    device->SetTexture(0, texture);
    model->Render(*context);
}

}  // namespace I3D
