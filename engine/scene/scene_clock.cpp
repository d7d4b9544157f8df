#include "engine/scene/scene_clock.h"

namespace I3D {

float SceneTimeNow(const RenderContext* context) {
    // The clock record is defined by the game application; until the scene
    // can see it, the context's time stands still.
    (void)context;
    return 0.0f;
}

}  // namespace I3D
