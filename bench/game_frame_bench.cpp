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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/platform/d3d/frame_capture.h"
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
    for (auto _ : state) {
        Driver().Frame();
        shells += double(world.Projectiles().Count());
        effects += double(world.ParticleEffects().Count());
    }
    const double frames = double(std::max<benchmark::IterationCount>(1, state.iterations()));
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
    for (const char* file : {"is04.ini"})
        benchmark::RegisterBenchmark((std::string("Battle/") + file).c_str(),
                                     [file](benchmark::State& state) { Battle(state, file); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
