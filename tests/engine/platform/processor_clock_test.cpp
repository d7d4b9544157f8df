#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/platform/processor_clock.h"

namespace {

TEST(ProcessorClock, ScriptedStepsThenWallTimeAgain) {
    I3D::ScriptProcessorClock(1000, 33);
    EXPECT_EQ(I3D::ProcessorClockMs(), 1000);
    EXPECT_EQ(I3D::ProcessorClockMs(), 1033);
    EXPECT_EQ(I3D::ProcessorClockMs(), 1066);
    I3D::UseWallProcessorClock();
    // Wall time: waiting advances it (a CPU-time clock would stand still).
    int32_t before = I3D::ProcessorClockMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(I3D::ProcessorClockMs() - before, 25);
}

}  // namespace
