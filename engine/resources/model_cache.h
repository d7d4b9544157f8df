#pragma once
// The one cache of models for the whole program (units, projectiles and the
// news intermission share it): a model path (compared without regard to
// letter case) to its loaded model. Models are loaded on their first request
// and never unloaded.

#include <cstdint>

#include "engine/resources/model.h"
#include "engine/resources/render_context.h"

namespace I3D {

class ModelCache {
  public:
    // The loaded model of path. A load failure passes the loader's error on
    // and caches nothing, so a later request tries the file again.
    static Model* Get(const RenderContext& context, const char* path);
    static int32_t Count();
    // Frees every model (program end, tests).
    static void Clear();
};

}  // namespace I3D
