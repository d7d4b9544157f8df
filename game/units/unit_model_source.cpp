/*
 * Serves models and textures from the engine's caches through one render context.
 */
#include "game/units/unit_model_source.h"

#include "engine/resources/model_cache.h"
#include "engine/resources/texture_manager.h"

namespace IGAME {

void* UnitModelSource::GetModel(const char* path) {
    return I3D::ModelCache::Get(context_, path);
}

// The text belongs to the model and lasts no longer than it; model must come from GetModel.
const char* UnitModelSource::GetTextureName(void* model) {
    return model ? static_cast<I3D::Model*>(model)->textureName.c_str() : "";
}

void* UnitModelSource::GetTexture(const char* path) {
    return I3D::TextureManager::GetTexture(context_, path, nullptr, 0);
}

}  // namespace IGAME
