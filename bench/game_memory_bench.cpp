// Resident memory of the whole game on the headless device: ten starts of
// a mission in a row through the "MissionRepeat" command, and thirty
// minutes of game time of a running mission, sampled every game minute.
// Reports, never asserts.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "game/app/support/game_driver.h"

namespace {

double ResidentMegabytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

KorvexTest::GameDriver& Driver() {
    static std::unique_ptr<KorvexTest::GameDriver> driver =
        std::make_unique<KorvexTest::GameDriver>();
    return *driver;
}

void StartMission(const std::string& file) {
    KX::Game& game = Driver().game();
    game.Missions().current = game.Missions().GetMissionNum(file.c_str());
    game.LoadMission();
    Driver().SkipStory();
}

void MissionRepeat(benchmark::State& state, const std::string& file) {
    double first = 0, last = 0;
    for (auto _ : state) {
        StartMission(file);
        for (int i = 0; i < 10; ++i) {
            if (i > 0) Driver().Command("MissionRepeat");
            Driver().SkipStory();
            Driver().PlayFor(10.0f);
            if (i == 0) first = ResidentMegabytes();
        }
        last = ResidentMegabytes();
    }
    state.counters["after_first_MB"] = first;
    state.counters["growth_KB"] = (last - first) * 1024.0;
}

void LongBattle(benchmark::State& state, const std::string& file) {
    double afterMinute = 0, most = 0;
    for (auto _ : state) {
        StartMission(file);
        Driver().PlayFor(60.0f);
        afterMinute = most = ResidentMegabytes();
        for (int minute = 2; minute <= 30; ++minute) {
            Driver().PlayFor(60.0f);
            most = std::max(most, ResidentMegabytes());
        }
    }
    state.counters["after_minute_MB"] = afterMinute;
    state.counters["growth_KB"] = (most - afterMinute) * 1024.0;
    state.counters["units"] = double(Driver().world().Tanks().Count());
}

}  // namespace

int main(int argc, char** argv) {
    Driver();
    for (const char* file : {"is04.ini", "pa04.ini"}) {
        benchmark::RegisterBenchmark((std::string("MissionRepeat/") + file).c_str(),
                                     [file](benchmark::State& s) { MissionRepeat(s, file); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark((std::string("LongBattle/") + file).c_str(),
                                     [file](benchmark::State& s) { LongBattle(s, file); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
