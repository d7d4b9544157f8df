/*
 * Keeps loaded models in one process-wide list that Get searches linearly and appends to.
 */
#include "engine/resources/model_cache.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/text_format.h"

namespace I3D {

namespace {

std::vector<std::pair<std::string, std::unique_ptr<Model>>>& Entries() {
    static std::vector<std::pair<std::string, std::unique_ptr<Model>>> entries;
    return entries;
}

}  // namespace

Model* ModelCache::Get(const RenderContext& context, const char* path) {
    const char* name = path ? path : "";
    for (auto& [cached, model] : Entries())
        if (EqualsNoCase(cached.c_str(), name)) return model.get();
    // The entry is added only after Create returns, so a throw frees the model and leaves the list
    // unchanged.
    auto model = std::make_unique<Model>();
    model->Create(context, name);
    Entries().emplace_back(name, std::move(model));
    // Growth of the list moves the unique_ptr, not the model, so returned pointers hold until
    // Clear.
    return Entries().back().second.get();
}

int32_t ModelCache::Count() {
    return int32_t(Entries().size());
}

void ModelCache::Clear() {
    Entries().clear();
}

}  // namespace I3D
