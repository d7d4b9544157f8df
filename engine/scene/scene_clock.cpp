/*
 * Looks the time up in the context at each call, storing nothing.
 */
#include "engine/scene/scene_clock.h"

#include "engine/resources/game_timer.h"

namespace I3D {

float SceneTimeNow(const RenderContext* context) {
    if (!context || !context->clock) return 0.0f;
    return context->clock->now;
}

}  // namespace I3D
