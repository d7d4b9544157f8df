#pragma once
// The game time the scene animates with (water waves): the game clock of
// the render context, or 0 without a context or clock.

#include "engine/resources/render_context.h"

namespace I3D {

float SceneTimeNow(const RenderContext* context);

}  // namespace I3D
