/*
 * Counts steps between Begin and End and gives their share of the expected number, or 0 while no
 * load is active.
 */
#include "game/app/loading_bar.h"

namespace KX {

void LoadingBar::Begin(int32_t expectedSteps) {
    active_ = true;
    done_ = 0;
    // At least one step, so Fraction has a divisor above zero.
    expected_ = expectedSteps > 0 ? expectedSteps : 1;
}

void LoadingBar::Step() {
    if (active_) ++done_;
}

void LoadingBar::End() {
    active_ = false;
}

float LoadingBar::Fraction() const {
    if (!active_ || expected_ <= 0) return 0.0f;
    return done_ >= expected_ ? 1.0f : float(done_) / float(expected_);
}

}  // namespace KX
