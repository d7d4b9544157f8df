#include "game/units/unit_model_source.h"

#include "engine/resources/texture_manager.h"
#include "game/units/model_cache.h"

namespace IGAME {

void* UnitModelSource::GetModel(const char* path) {
    return ModelCache::Get(context_, path);
}

const char* UnitModelSource::GetTextureName(void* model) {
    return model ? static_cast<I3D::Model*>(model)->textureName.c_str() : "";
}

void* UnitModelSource::GetTexture(const char* path) {
    return I3D::TextureManager::GetTexture(context_, path, nullptr, 0);
}

}  // namespace IGAME
