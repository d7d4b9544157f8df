/*
 * Turns wall times into smoothed, limited steps and sums them as the current time.
 */
#include "tools/viewer/viewer_clock.h"

namespace Flarebox {

void ViewerClock::Update(double t) {
    if (!started_) {
        started_ = true;
        previous_ = t;
    }
    float raw = float(t - previous_);
    previous_ = t;
    // After a step of 0.02, a raw 0.12 gives 0.03.
    timer_.smoothed = 0.1f * raw + 0.9f * timer_.dt;
    timer_.average = 0.99f * timer_.average + 0.01f * raw;
    if (timer_.paused) {
        timer_.dt = 0;
        return;
    }
    timer_.dt =
        timer_.smoothed < I3D::GameTimer::kMaxStep ? timer_.smoothed : I3D::GameTimer::kMaxStep;
    timer_.now += timer_.dt;
}

}  // namespace Flarebox
