/*
 * Hands out seconds either from the steady clock or from one shared script record that advances
 * with each reading. A script started at 10 with step 0.5 gives 10, 10.5, 11.
 */
#include "game/app/game_wall_clock.h"

#include <chrono>

namespace KX {

namespace {

struct Script {
    bool on = false;
    double next = 0;
    double step = 0;
};

Script& TheScript() {
    static Script script;
    return script;
}

}  // namespace

double GameWallSeconds() {
    Script& script = TheScript();
    if (script.on) {
        const double now = script.next;
        script.next += script.step;
        return now;
    }
    // Fixed at the first real reading, so real time counts from there and not from the program's
    // start.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ScriptGameWallClock(double startSeconds, double stepSeconds) {
    TheScript() = Script{true, startSeconds, stepSeconds};
}

void UseRealGameWallClock() {
    TheScript().on = false;
}

}  // namespace KX
