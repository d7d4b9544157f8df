// The start of each shipped mission, from the command to the first frame
// drawn: the world built from the mission's records, its units spawned, the
// story and the orders started. On the headless device by default; with
// KORVEX_BENCH_GL=1 (under a display) on the gl device.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "game/app/support/game_driver.h"

namespace {

KorvexTest::GameDriver& Driver() {
    static std::unique_ptr<KorvexTest::GameDriver> driver = [] {
        KorvexTest::GameDriver::Options options;
        const char* gl = std::getenv("KORVEX_BENCH_GL");
        options.glDevice = gl && std::string(gl) == "1";
        return std::make_unique<KorvexTest::GameDriver>(options);
    }();
    return *driver;
}

void StartMission(benchmark::State& state, std::string file) {
    KorvexTest::GameDriver& driver = Driver();
    KX::Game& game = driver.game();
    for (auto _ : state) {
        game.Missions().current = game.Missions().GetMissionNum(file.c_str());
        game.LoadMission();
        driver.Frame();
    }
}

}  // namespace

int main(int argc, char** argv) {
    KX::Game& game = Driver().game();
    for (const IGAME::Mission* mission : game.Missions().missions) {
        const std::string file = mission->fileName.c_str();
        benchmark::RegisterBenchmark(("StartMission/" + file).c_str(), StartMission, file)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
