// The running game's frame on the gl device (under a display; Mesa's
// llvmpipe is the reference, e.g. LP_NUM_THREADS=2): every shipped mission
// from its opening view and from a raised camera over the middle of its
// forces, a battle after twenty seconds of play seen from over its front
// (moving and firing units, blasts, track marks; the battle goes on while it
// is measured), and in the
// same run a frame that only clears and presents. With GAME_FRAME_PICTURES
// set to a folder, each view's first frame is saved there as a PNG.
//
//   scripts/with-display env LP_NUM_THREADS=2 build/release/bench/game_frame_bench
//
// Besides fps, each view reports per frame the game thread's and the other
// threads' (the rasterisers') time on a processor and the instructions of
// all threads (Minstr, millions), which do not depend on the machine's load.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/d3d/frame_capture.h"
#include "game/app/support/game_driver.h"
#include "game/units/tank.h"
#include "support/user_counter.h"

namespace {

// The work of every thread of the process (the game thread and the GL
// driver's rasteriser threads) over the measured frames: their time on a
// processor from the kernel's scheduler statistics, and the processor's count
// of user-mode instructions, which does not swing with the machine's load as
// wall time does. Instructions read 0 where the kernel allows no counting.
class ProcessWork {
  public:
    struct Totals {
        double threadsMs = 0;  // the threads' time on a processor
        double gameThreadMs = 0;
        double instructions = 0;
        double gameThreadInstructions = 0;
    };

    ProcessWork() {
        for (pid_t thread : Threads()) threads_.push_back({thread, OpenCounter(thread)});
        gameThread_ = pid_t(syscall(SYS_gettid));
        start_ = Read();
    }
    ~ProcessWork() {
        for (const Thread& t : threads_)
            if (t.counter >= 0) close(t.counter);
    }
    ProcessWork(const ProcessWork&) = delete;
    ProcessWork& operator=(const ProcessWork&) = delete;

    // Since construction.
    Totals Elapsed() const {
        Totals now = Read();
        return {now.threadsMs - start_.threadsMs, now.gameThreadMs - start_.gameThreadMs,
                now.instructions - start_.instructions,
                now.gameThreadInstructions - start_.gameThreadInstructions};
    }

  private:
    struct Thread {
        pid_t id;
        int counter;
    };

    static std::vector<pid_t> Threads() {
        std::vector<pid_t> ids;
        if (DIR* tasks = opendir("/proc/self/task")) {
            while (dirent* entry = readdir(tasks))
                if (entry->d_name[0] != '.') ids.push_back(pid_t(std::atoi(entry->d_name)));
            closedir(tasks);
        }
        return ids;
    }

    static int OpenCounter(pid_t thread) {
        return KorvexBench::OpenUserCounter(PERF_COUNT_HW_INSTRUCTIONS, thread);
    }

    // Nanoseconds on a processor, the first field of the thread's schedstat.
    static double ProcessorMs(pid_t thread) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", int(thread));
        FILE* file = std::fopen(path, "r");
        if (!file) return 0;
        unsigned long long ns = 0;
        if (std::fscanf(file, "%llu", &ns) != 1) ns = 0;
        std::fclose(file);
        return double(ns) / 1e6;
    }

    Totals Read() const {
        Totals totals;
        for (const Thread& t : threads_) {
            const double ms = ProcessorMs(t.id);
            totals.threadsMs += ms;
            if (t.id == gameThread_) totals.gameThreadMs += ms;
            uint64_t value = 0;
            if (t.counter >= 0 && read(t.counter, &value, sizeof value) == sizeof value) {
                totals.instructions += double(value);
                if (t.id == gameThread_) totals.gameThreadInstructions += double(value);
            }
        }
        return totals;
    }

    std::vector<Thread> threads_;
    pid_t gameThread_ = 0;
    Totals start_;
};

KorvexTest::GameDriver& Driver() {
    static std::unique_ptr<KorvexTest::GameDriver> driver = [] {
        KorvexTest::GameDriver::Options options;
        options.glDevice = true;
        return std::make_unique<KorvexTest::GameDriver>(options);
    }();
    return *driver;
}

void StartMission(const std::string& file) {
    KorvexTest::GameDriver& driver = Driver();
    KX::Game& game = driver.game();
    game.Missions().current = game.Missions().GetMissionNum(file.c_str());
    game.LoadMission();
    driver.SkipStory();
    driver.Frames(20);
}

// The camera as high as it may go over the middle of the mission's units,
// looking down at them.
void RaiseCamera() {
    IGAME::World& world = Driver().world();
    I3D::Vector3 middle;
    int count = world.Tanks().Count();
    for (const IGAME::Tank* unit : world.Tanks()) middle += unit->GetPos() * (1.0f / float(count));
    world.PlaceCamera(middle + I3D::Vector3(0, 400, -250), I3D::Vector3(1.0f, 0, 0));
}

// The last frame drawn (the gl device keeps the back buffer after presenting).
void SavePicture(const std::string& name) {
    const char* folder = std::getenv("GAME_FRAME_PICTURES");
    if (!folder) return;
    std::string file = name;
    for (char& c : file)
        if (c == '/') c = '_';
    I3D::SaveBackBufferPng(Driver().game().Context().device,
                           std::string(folder) + "/" + file + ".png");
}

void MeasureFrames(benchmark::State& state, const std::string& name) {
    IGAME::World& world = Driver().world();
    Driver().Frame();
    SavePicture(name);  // the view as it was set up
    double shells = 0, effects = 0;
    ProcessWork work;
    for (auto _ : state) {
        Driver().Frame();
        shells += double(world.Projectiles().Count());
        effects += double(world.ParticleEffects().Count());
    }
    const ProcessWork::Totals totals = work.Elapsed();
    const double frames = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    // Per frame: the game thread's and the other threads' (rasterising) time
    // on a processor, and the instructions of all threads and of the game
    // thread in millions.
    state.counters["game_ms"] = totals.gameThreadMs / frames;
    state.counters["raster_ms"] = (totals.threadsMs - totals.gameThreadMs) / frames;
    state.counters["Minstr"] = totals.instructions / frames / 1e6;
    state.counters["Minstr_game"] = totals.gameThreadInstructions / frames / 1e6;
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["units"] = double(world.Tanks().Count());
    // On average over the frames measured.
    state.counters["shells"] = shells / frames;
    state.counters["effects"] = effects / frames;
}

void Frames(benchmark::State& state, const std::string& file, bool raised) {
    StartMission(file);
    if (raised) RaiseCamera();
    MeasureFrames(state, (raised ? "RaisedCamera/" : "OpeningView/") + file);
}

// The camera over the closest pair of opposing units, where the fighting is.
void WatchFront() {
    IGAME::World& world = Driver().world();
    float best = INFINITY;
    I3D::Vector3 front;
    for (IGAME::Tank* a : world.Tanks())
        for (IGAME::Tank* b : world.Tanks()) {
            if (a->GetSide() == b->GetSide()) continue;
            I3D::Vector3 d = a->GetPos() - b->GetPos();
            float distance = d.x * d.x + d.z * d.z;
            if (distance < best) {
                best = distance;
                front = (a->GetPos() + b->GetPos()) * 0.5f;
            }
        }
    world.PlaceCamera(front + I3D::Vector3(0, 150, -120), I3D::Vector3(0.9f, 0, 0));
}

void Battle(benchmark::State& state, const std::string& file) {
    StartMission(file);
    Driver().PlayFor(20.0f);
    WatchFront();
    MeasureFrames(state, "Battle/" + file);
}

void EmptyFrame(benchmark::State& state) {
    IDirect3DDevice8* device = Driver().game().Context().device;
    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Each view for a second, or for exactly GAME_FRAME_ITERATIONS frames: then
// every run plays the same frames, and the pictures of two builds can be
// compared byte for byte (the game clock and the water go on across views).
void Configure(benchmark::internal::Benchmark* view) {
    view->Unit(benchmark::kMillisecond)->UseRealTime();
    const char* iterations = std::getenv("GAME_FRAME_ITERATIONS");
    if (iterations && std::atoi(iterations) > 0)
        view->Iterations(std::atoi(iterations));
    else
        view->MinTime(1.0);
}

}  // namespace

int main(int argc, char** argv) {
    KX::Game& game = Driver().game();
    benchmark::RegisterBenchmark("EmptyFrame", EmptyFrame)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const IGAME::Mission* mission : game.Missions().missions) {
        const std::string file = mission->fileName.c_str();
        for (bool raised : {false, true})
            Configure(benchmark::RegisterBenchmark(
                ((raised ? "RaisedCamera/" : "OpeningView/") + file).c_str(),
                [file, raised](benchmark::State& state) { Frames(state, file, raised); }));
    }
    for (const char* file : {"is04.ini"})
        Configure(
            benchmark::RegisterBenchmark((std::string("Battle/") + file).c_str(),
                                         [file](benchmark::State& state) { Battle(state, file); }));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
