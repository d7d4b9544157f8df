#include "engine/resources/game_timer.h"

#include <optional>

namespace I3D {

namespace {

// Seconds as a double: a float loses millisecond steps after a few hours.
std::optional<double>& PreviousWallTime() {
    static std::optional<double> previous;
    return previous;
}

}  // namespace

void GameTimer::Update(double wallSeconds) {
    std::optional<double>& previous = PreviousWallTime();
    if (!previous) previous = wallSeconds;
    const float raw = float(wallSeconds - *previous);
    smoothed = 0.1f * raw + 0.9f * dt;
    average = 0.99f * average + 0.01f * raw;
    dt = paused ? 0.0f : (smoothed > kMaxStep ? kMaxStep : smoothed);
    if (!paused) now += smoothed;
    now += dt;
    previous = wallSeconds;
}

void ForgetGameTimerWallTime() {
    PreviousWallTime().reset();
}

}  // namespace I3D
