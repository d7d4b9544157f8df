#pragma once
// One headless device for the whole fuzzing process: targets that upload
// textures or models need a device, and making one per input would only
// slow the search.

#include "engine/resources/render_context.h"
#include "tools/check/headless_gpu.h"

namespace KorvexFuzz {

inline const I3D::RenderContext& HeadlessContext() {
    static KXCHECK::HeadlessGpu gpu;
    return gpu.Context();
}

}  // namespace KorvexFuzz
