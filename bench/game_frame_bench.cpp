// The running game's frame on the gl device (under a display; Mesa's
// llvmpipe is the reference, e.g. LP_NUM_THREADS=2): every shipped mission
// from its opening view and from a raised camera over the middle of its
// forces, and in the same run a frame that only clears and presents.
//
//   scripts/with-display env LP_NUM_THREADS=2 build/release/bench/game_frame_bench

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "game/app/support/game_driver.h"
#include "game/units/tank.h"

namespace {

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

void Frames(benchmark::State& state, const std::string& file, bool raised) {
    StartMission(file);
    if (raised) RaiseCamera();
    Driver().Frame();
    for (auto _ : state) Driver().Frame();
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["units"] = double(Driver().world().Tanks().Count());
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

}  // namespace

int main(int argc, char** argv) {
    KX::Game& game = Driver().game();
    benchmark::RegisterBenchmark("EmptyFrame", EmptyFrame)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const IGAME::Mission* mission : game.Missions().missions) {
        const std::string file = mission->fileName.c_str();
        for (bool raised : {false, true})
            benchmark::RegisterBenchmark(
                ((raised ? "RaisedCamera/" : "OpeningView/") + file).c_str(),
                [file, raised](benchmark::State& state) { Frames(state, file, raised); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0)
                ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
