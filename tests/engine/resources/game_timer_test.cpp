#include "engine/resources/game_timer.h"

#include <gtest/gtest.h>

namespace I3D {
namespace {

class GameTimerTest : public ::testing::Test {
  protected:
    void SetUp() override { ForgetGameTimerWallTime(); }
    void TearDown() override { ForgetGameTimerWallTime(); }
};

TEST_F(GameTimerTest, FirstUpdateOnlyTakesTheWallTime) {
    GameTimer clock;
    clock.Update(1000.0);
    EXPECT_FLOAT_EQ(clock.smoothed, 0.9f / 30.0f);  // raw 0
    EXPECT_FLOAT_EQ(clock.average, 0.99f / 30.0f);
    EXPECT_FLOAT_EQ(clock.now, 2 * 0.9f / 30.0f);
}

// One frame after a 1/30 s start, from the raw frame time to each field.
TEST_F(GameTimerTest, OneFrameByRawTimeAndPause) {
    struct Case {
        double raw;
        bool paused;
        float dt, smoothed, nowGain;
    };
    const float start = 1.0f / 30.0f;
    const Case cases[] = {
        {0.04, false, 0.1f * 0.04f + 0.9f * start, 0.1f * 0.04f + 0.9f * start,
         2 * (0.1f * 0.04f + 0.9f * start)},
        // A long frame: the step stops at 0.2, the smoothed time does not,
        // and the game time gains both.
        {3.0, false, 0.2f, 0.1f * 3.0f + 0.9f * start, 0.2f + 0.1f * 3.0f + 0.9f * start},
        // Paused: no step and the game time stands still.
        {0.04, true, 0.0f, 0.1f * 0.04f + 0.9f * start, 0.0f},
    };
    for (const Case& c : cases) {
        ForgetGameTimerWallTime();
        GameTimer clock;
        clock.paused = c.paused;
        clock.Update(5.0);
        clock = GameTimer{};
        clock.paused = c.paused;
        clock.Update(5.0 + c.raw);
        EXPECT_FLOAT_EQ(clock.dt, c.dt) << c.raw << c.paused;
        EXPECT_FLOAT_EQ(clock.smoothed, c.smoothed) << c.raw << c.paused;
        EXPECT_FLOAT_EQ(clock.now, c.nowGain) << c.raw << c.paused;
        EXPECT_FLOAT_EQ(clock.average, 0.99f * start + 0.01f * float(c.raw));
    }
}

TEST_F(GameTimerTest, SteadyFramesRunTheGameTimeAtTwiceTheWallTime) {
    GameTimer clock;
    for (int frame = 0; frame <= 600; ++frame) clock.Update(frame * 0.05);
    EXPECT_NEAR(clock.dt, 0.05f, 1e-4f);
    EXPECT_NEAR(clock.now, 2 * 30.0f, 0.5f);  // less the first frames' warm-up
}

TEST_F(GameTimerTest, TheWallTimeIsSharedByEveryClock) {
    GameTimer a, b;
    a.Update(10.0);
    b.Update(10.5);  // b's first frame sees the half second since a's
    EXPECT_FLOAT_EQ(b.smoothed, 0.1f * 0.5f + 0.9f / 30.0f);
}

TEST_F(GameTimerTest, MillisecondStepsSurviveHoursOfWallTime) {
    GameTimer clock;
    clock.Update(36000.000);
    const float previousStep = clock.dt;
    clock.Update(36000.001);
    EXPECT_FLOAT_EQ(clock.smoothed, 0.1f * 0.001f + 0.9f * previousStep);
}

}  // namespace
}  // namespace I3D
