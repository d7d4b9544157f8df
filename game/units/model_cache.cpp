/*
 * Keeps the loaded models in one list that Get searches from the front and extends on a miss.
 */
#include "game/units/model_cache.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/text_format.h"

namespace IGAME {

namespace {

// The models sit behind unique_ptr, so pointers handed out by Get stay valid when the vector
// grows; Clear ends them all.
std::vector<std::pair<std::string, std::unique_ptr<I3D::Model>>>& Entries() {
    static std::vector<std::pair<std::string, std::unique_ptr<I3D::Model>>> entries;
    return entries;
}

}  // namespace

I3D::Model* ModelCache::Get(const I3D::RenderContext& context, const char* path) {
    // A null path is looked up and loaded as the empty name.
    const char* name = path ? path : "";
    for (auto& [cached, model] : Entries())
        if (I3D::EqualsNoCase(cached.c_str(), name)) return model.get();
    auto model = std::make_unique<I3D::Model>();
    model->Create(context, name);
    Entries().emplace_back(name, std::move(model));
    return Entries().back().second.get();
}

int32_t ModelCache::Count() {
    return int32_t(Entries().size());
}

void ModelCache::Clear() {
    Entries().clear();
}

}  // namespace IGAME
