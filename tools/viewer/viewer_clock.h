#pragma once
// The viewer's frame clock: the time step smoothed over the frames and
// limited to 0.2 s, a long average, and a current time that advances by
// the time step alone (the game's clock advances faster).

#include "engine/resources/game_timer.h"

namespace Flarebox {

class ViewerClock {
  public:
    // One frame at wall time t (seconds); the first call only takes t.
    void Update(double t);
    I3D::GameTimer& Timer() { return timer_; }
    const I3D::GameTimer& Timer() const { return timer_; }

  private:
    I3D::GameTimer timer_;
    bool started_ = false;
    double previous_ = 0;
};

}  // namespace Flarebox
