#include "engine/scene/scene_clock.h"

namespace I3D {

namespace {

SceneClockReader& Reader() {
    static SceneClockReader reader = nullptr;
    return reader;
}

}  // namespace

void SetSceneClockReader(SceneClockReader reader) {
    Reader() = reader;
}

float SceneTimeNow(const RenderContext* context) {
    if (!context || !context->clock || !Reader()) return 0.0f;
    return Reader()(*context);
}

}  // namespace I3D
