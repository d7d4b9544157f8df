// Start-up: from starting the program to the main menu drawn.
//
// ProgramToMainMenu starts the real Korvex of the run folder as a player
// does and watches the X server until the main menu's panel is on the
// screen: the whole cost a player waits for (loader, libraries, window and
// GL context, Create, the first frame), and nothing in the game had to
// change for it. It also reports when the window first became viewable and
// the CPU time the program used (all its threads) by then.
// CreateToMainMenu plays the same start inside this process through the
// tests' game driver, from Create to the first frame presented, on the gl
// and on the headless device: the game's own share, without process start.
//
//   scripts/with-display build/release/bench/startup_bench
//   taskset -c 0,1 scripts/with-display env LP_NUM_THREADS=2 build/release/bench/startup_bench
//
// Without a display only the headless case runs.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/app/support/game_driver.h"
#include "support/screen_watch.h"

namespace {

using Clock = std::chrono::steady_clock;
using KorvexBench::ScreenWatch;
using namespace std::chrono_literals;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// One connection for the whole run: an X server with no client left resets
// itself, and a program starting meanwhile finds no display.
ScreenWatch& Watch() {
    static ScreenWatch watch;
    return watch;
}

bool DisplayAnswers() {
    const char* display = std::getenv("DISPLAY");
    return display && *display && Watch().Open();
}

// The program from the run folder, started there as a player starts it;
// its environment (display, renderer threads, sound driver) is this one's.
pid_t StartKorvex() {
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("SDL_VIDEODRIVER");  // a headless driver of this process may have set it
        if (chdir(KORVEX_RUN_DIR) != 0) _exit(127);
        execl("./Korvex", "Korvex", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

std::string DescribeEnd(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

struct StartupTimes {
    double window = 0;   // start -> window viewable
    double menu = 0;     // start -> main menu on the screen
    double cpuTime = 0;  // the program's CPU time (user + system, all threads) at the end
    std::string failure;
};

StartupTimes WatchStartup(ScreenWatch& watch) {
    StartupTimes times;
    const Clock::time_point start = Clock::now();
    const pid_t pid = StartKorvex();
    if (pid < 0) {
        times.failure = "fork failed";
        return times;
    }
    std::optional<unsigned long> window;
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            times.failure = "Korvex ended (" + DescribeEnd(status) +
                            ") before its main menu was drawn; see Error.txt in " KORVEX_RUN_DIR;
            return times;
        }
        if (!window && (window = watch.ViewableWindowOf(pid)))
            times.window = Seconds(Clock::now() - start);
        if (window && watch.ShowsMainMenu(*window)) break;
        if (Clock::now() - start > 30s) {
            times.failure = "no main menu within 30 s";
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    times.menu = Seconds(Clock::now() - start);
    kill(pid, SIGKILL);
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    times.cpuTime =
        Seconds(std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec));
    return times;
}

void ProgramToMainMenu(benchmark::State& state) {
    ScreenWatch& watch = Watch();
    double window = 0, cpuTime = 0;
    for (auto _ : state) {
        const StartupTimes times = WatchStartup(watch);
        if (!times.failure.empty()) {
            state.SkipWithError(times.failure.c_str());
            return;
        }
        state.SetIterationTime(times.menu);
        window += times.window;
        cpuTime += times.cpuTime;
    }
    const double n = double(state.iterations());
    state.counters["window_s"] = window / n;
    state.counters["cpu_s"] = cpuTime / n;
}

// Create and the first frame, with a fresh game each time; making the game's
// folder is not timed.
void CreateToMainMenu(benchmark::State& state, bool glDevice) {
    for (auto _ : state) {
        KorvexTest::GameDriver::Options options;
        options.glDevice = glDevice;
        options.start = false;
        auto driver = std::make_unique<KorvexTest::GameDriver>(options);
        const Clock::time_point start = Clock::now();
        driver->Start();
        driver->Frame();
        state.SetIterationTime(Seconds(Clock::now() - start));
        if (driver->game().State() != KX::Game::kMainMenu) {
            state.SkipWithError("the game did not reach its main menu");
            return;
        }
    }
}

double Smallest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

double Largest(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

// One start per repetition: the median and the spread are over the starts.
void Configure(benchmark::internal::Benchmark* bench) {
    bench->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(9)
        ->ComputeStatistics("min", Smallest)
        ->ComputeStatistics("max", Largest);
}

}  // namespace

int main(int argc, char** argv) {
    // The program's window must not be covered by one of this process, so the
    // real program goes first and the headless driver (which switches this
    // process's video driver off) last.
    if (DisplayAnswers()) {
        Configure(benchmark::RegisterBenchmark("ProgramToMainMenu/gl", ProgramToMainMenu));
        Configure(benchmark::RegisterBenchmark("CreateToMainMenu/gl", CreateToMainMenu, true));
    }
    Configure(benchmark::RegisterBenchmark("CreateToMainMenu/headless", CreateToMainMenu, false));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
