#pragma once
// How far a load has come, for the loading screen's bar: a load announces
// how many steps it expects, every progress text is one step, and the bar
// shows the share done. A load that takes more steps than it announced
// stays full; one that takes fewer simply ends early.

#include <cstdint>

namespace KX {

class LoadingBar {
  public:
    void Begin(int32_t expectedSteps);
    void Step();
    void End();

    bool Active() const { return active_; }
    int32_t Done() const { return done_; }
    int32_t Expected() const { return expected_; }
    // 0 .. 1.
    float Fraction() const;

  private:
    bool active_ = false;
    int32_t done_ = 0;
    int32_t expected_ = 0;
};

}  // namespace KX
