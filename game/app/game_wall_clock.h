#pragma once
// The wall time the game clock advances by: a monotonic clock in seconds
// (never the process's CPU time, which software rendering bends), or a
// scripted sequence for tests that play the game frame by frame.

namespace KX {

// Seconds since an arbitrary start; scripted: start, start + step, ...
double GameWallSeconds();

void ScriptGameWallClock(double startSeconds, double stepSeconds);
void UseRealGameWallClock();

}  // namespace KX
