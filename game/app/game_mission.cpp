// The start of a mission, with the loading bar over its steps.

#include "game/app/game.h"

#include "engine/platform/memory_policy.h"

namespace KX {

namespace {

// The progress texts of a world's creation, and the start's own "World".
constexpr int32_t kWorldSteps = 17;

}  // namespace

void Game::LoadMission() {
    PublishFrame();
    const int32_t objects = missions_.missions.Count() > 0 ? CurrentMission().objects.Count() : 0;
    loading_.Begin(kWorldSteps + objects);
    try {
        rules_.LoadMission();
    } catch (...) {
        loading_.End();
        throw;
    }
    loading_.End();
    AttachProfilerOverlays();
    I3D::ReturnFreeMemory();
}

}  // namespace KX
