/*
 * Serves milliseconds from the steady clock, counted from g_start, or from a scripted sequence;
 * g_scripted picks the source at each reading.
 */
#include "engine/platform/processor_clock.h"

#include <chrono>

namespace I3D {

namespace {

const auto g_start = std::chrono::steady_clock::now();
bool g_scripted = false;
int32_t g_next = 0;
int32_t g_step = 0;

}  // namespace

int32_t ProcessorClockMs() {
    if (g_scripted) {
        // Reading advances the script: start 100 and step 16 give 100, 116, 132.
        int32_t now = g_next;
        g_next += g_step;
        return now;
    }
    auto elapsed = std::chrono::steady_clock::now() - g_start;
    return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void ScriptProcessorClock(int32_t startMs, int32_t stepMs) {
    g_scripted = true;
    g_next = startMs;
    g_step = stepMs;
}

void UseWallProcessorClock() {
    g_scripted = false;
}

}  // namespace I3D
