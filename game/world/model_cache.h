#pragma once
// Loaded models by path, for the whole process: a request compares the path
// with each cached one without regard to letter case and returns the first
// match; a miss loads the model and keeps it. Models are never freed, so the
// pointers handed out stay valid to the end. Units and projectiles share
// one cache of plain models; trees have their own of tree models.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/text_format.h"
#include "engine/resources/model.h"

namespace IGAME {

template <class M>
class ModelCache {
  public:
    // Raises the model loader's text exception when the file cannot be read;
    // nothing is kept then.
    M* Get(const I3D::RenderContext& context, const char* path) {
        for (auto& [known, model] : models_)
            if (I3D::EqualsNoCase(known, path)) return model.get();
        auto model = std::make_unique<M>();
        model->Create(context, path);
        models_.emplace_back(path, std::move(model));
        return models_.back().second.get();
    }
    size_t Count() const { return models_.size(); }

  private:
    std::vector<std::pair<std::string, std::unique_ptr<M>>> models_;
};

}  // namespace IGAME
