#pragma once
// The one cache of unit and projectile models for the whole program: a model
// path (compared without regard to letter case) to its loaded model. Models
// are loaded on their first request and never unloaded.

#include <cstdint>

#include "engine/resources/model.h"
#include "engine/resources/render_context.h"

namespace IGAME {

class ModelCache {
  public:
    // The loaded model of path. A load failure passes the loader's error on
    // and caches nothing, so a later request tries the file again.
    static I3D::Model* Get(const I3D::RenderContext& context, const char* path);
    static int32_t Count();
    // Frees every model (program end, tests).
    static void Clear();
};

}  // namespace IGAME
