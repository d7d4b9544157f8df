#pragma once
// The game time the scene animates with (water waves), read from the
// render context's clock; 0 without a clock.

#include "engine/resources/render_context.h"

namespace I3D {

float SceneTimeNow(const RenderContext* context);

}  // namespace I3D
