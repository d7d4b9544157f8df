#pragma once
// The game time the scene animates with (water waves). The clock record
// belongs to the game application, which tells the scene how to read it;
// until then, or without a clock in the context, the time stands at 0.

#include "engine/resources/render_context.h"

namespace I3D {

// Reads the game time in seconds from a context whose clock is set.
using SceneClockReader = float (*)(const RenderContext& context);

void SetSceneClockReader(SceneClockReader reader);
float SceneTimeNow(const RenderContext* context);

}  // namespace I3D
