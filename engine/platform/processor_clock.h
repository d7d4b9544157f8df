#pragma once
// The "processor clock" the game's timing reads: wall time in whole
// milliseconds since the process started (a steady clock, so that software
// rendering threads and waits do not bend it). Tests can script it.

#include <cstdint>

namespace I3D {

// Milliseconds since start, or the scripted value.
int32_t ProcessorClockMs();

// From now on every reading returns start, start + step, start + 2 step, ...
void ScriptProcessorClock(int32_t startMs, int32_t stepMs);
// Back to the wall clock.
void UseWallProcessorClock();

}  // namespace I3D
