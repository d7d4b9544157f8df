#pragma once
// The game clock: the time step every simulation and animation advances by
// and the game time they read. One lives in the game object; renderers reach
// it through the render context.
//
// Each frame's step is smoothed over about ten frames and limited to 0.2 s.
// While not paused the game time advances by the smoothed step plus the
// limited step, so it runs at about twice the wall time; every tuned time of
// the game's data (goals, story pages, airfields) counts on that.

namespace I3D {

struct GameTimer {
    static constexpr float kMaxStep = 0.2f;

    // Step of the current frame in seconds: the smoothed frame time, at
    // most kMaxStep; 0 while paused.
    float dt = 1.0f / 30.0f;
    // Long-term average frame time (the frame-rate display).
    float average = 1.0f / 30.0f;
    // Smoothed frame time before the limit.
    float smoothed = 1.0f / 30.0f;
    // Game time in seconds.
    float now = 0.0f;
    float reserved = 0.0f;
    bool paused = false;

    // One frame's update from the wall time in seconds. The previous wall
    // time is one value for every clock of the process; the first update
    // only takes it.
    void Update(double wallSeconds);
};

// Forgets the previous wall time, so that the next update starts afresh
// (tests that script the wall time).
void ForgetGameTimerWallTime();

}  // namespace I3D
