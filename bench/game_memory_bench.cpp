// Resident memory of the whole game on the headless device, for every
// shipped mission: starts of a mission in a row through the "MissionRepeat"
// command, and thirty minutes of game time of a running mission sampled
// every game minute. Reports, never asserts.
//
// The headless device logs no draws here. Its log keeps up to 20,000 draws,
// each with the whole device state (about 50 MB when full), and fills over
// the first starts of a busy mission: that is test equipment the program
// does not have, not the game's memory. The runs named "device_log" keep
// the log, side by side, to show what it adds.
//
// Counters: after_first_MB is resident memory after the first start (and
// ten seconds of play); growth_KB is the rise from there to the tenth start
// (goal: under 1 MB) and heap_growth_KB that of the bytes held from malloc,
// most_KB the highest sample after the first above it,
// last_KB the last sample's rise; peak_MB the highest resident memory of
// the run. stderr gets each start's sample. For the long battles growth_KB
// is the most resident memory rose above the first minute's sample, and
// heap_growth_KB the same for the bytes the program holds from malloc
// (resident memory also counts free blocks the heap keeps). stderr gets
// each minute's resident and heap figures.
//
// On the headless device by default; with KORVEX_BENCH_GL=1 (under a
// display) the game draws on the gl device, as the real program does, and
// peak_MB is the program's peak while playing (the runs with the headless
// device's log are left out).
//
// GAME_MEMORY_EXIT_AT_MINUTE=N ends the process right after minute N of
// the first long battle, without freeing anything: run under heaptrack,
// every block the game holds at that minute is then reported as leaked,
// and two such runs (minute 1 and minute 30) diffed show what grew.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/d3d/headless_device.h"
#include "game/app/support/game_driver.h"

namespace {

double StatusMegabytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024.0;
    return 0;
}
double ResidentMegabytes() {
    return StatusMegabytes("VmRSS:");
}
double PeakMegabytes() {
    return StatusMegabytes("VmHWM:");
}
// Bytes handed out by malloc and not yet freed, in the heap and in blocks
// mapped on their own.
double HeapInUseMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}
// The peak starts again from the present resident memory.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// GAME_MEMORY_MAPS=1: after each start's sample, stderr gets the resident
// memory by kind of mapping (the main heap, the arenas of other threads,
// other anonymous mappings by size: blocks mapped on their own, the driver's
// buffers, stacks; files), the largest mappings and the heap's own account
// of each arena, to tell them apart.
void PrintMaps(const std::string& label) {
    const char* maps = std::getenv("GAME_MEMORY_MAPS");
    if (!maps || std::string(maps) != "1") return;
    struct Mapping {
        unsigned long start = 0, end = 0;
        std::string perms, name;
        double rss = 0;
    };
    std::vector<Mapping> mappings;
    std::ifstream in("/proc/self/smaps");
    std::string line;
    while (std::getline(in, line)) {
        unsigned long a = 0, b = 0;
        char perms[8] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %7s", &a, &b, perms) == 3 &&
            line.find(" kB") == std::string::npos) {
            const size_t slash = line.find('/'), bracket = line.find('[');
            mappings.push_back({a, b, perms,
                                slash != std::string::npos     ? line.substr(slash)
                                : bracket != std::string::npos ? line.substr(bracket)
                                                               : ""});
        } else if (line.rfind("Rss:", 0) == 0 && !mappings.empty()) {
            mappings.back().rss = std::stod(line.substr(4)) / 1024.0;
        }
    }
    // A thread's arena is a 64 MB reservation on a 64 MB boundary: the part
    // in use, then the rest without access.
    constexpr unsigned long kArena = 64ul << 20;
    double heap = 0, files = 0, anonSmall = 0, anonLarge = 0, arenas = 0;
    for (size_t i = 0; i < mappings.size(); ++i) {
        const Mapping& m = mappings[i];
        const bool arena =
            m.name.empty() && m.start % kArena == 0 &&
            (m.end - m.start == kArena ||
             (i + 1 < mappings.size() && mappings[i + 1].start == m.end &&
              mappings[i + 1].perms == "---p" && mappings[i + 1].end - m.start == kArena));
        if (m.name == "[heap]")
            heap += m.rss;
        else if (!m.name.empty())
            files += m.rss;
        else if (arena)
            arenas += m.rss;
        else if (m.end - m.start >= (1ul << 20))
            anonLarge += m.rss;
        else
            anonSmall += m.rss;
    }
    std::sort(mappings.begin(), mappings.end(),
              [](const Mapping& x, const Mapping& y) { return x.rss > y.rss; });
    std::fprintf(stderr,
                 "%s maps MB: heap %.1f arenas %.1f anon>=1MB %.1f anon<1MB %.1f files %.1f\n",
                 label.c_str(), heap, arenas, anonLarge, anonSmall, files);
    for (size_t i = 0; i < mappings.size() && i < 12 && mappings[i].rss >= 1.0; ++i)
        std::fprintf(stderr, "  %.1f of %.1f MB %s\n", mappings[i].rss,
                     double(mappings[i].end - mappings[i].start) / (1024.0 * 1024.0),
                     mappings[i].name.c_str());
    malloc_info(0, stderr);
}

bool OnGlDevice() {
    const char* gl = std::getenv("KORVEX_BENCH_GL");
    return gl && std::string(gl) == "1";
}

KorvexTest::GameDriver& Driver() {
    static std::unique_ptr<KorvexTest::GameDriver> driver = [] {
        KorvexTest::GameDriver::Options options;
        options.deviceLog = false;
        options.glDevice = OnGlDevice();
        return std::make_unique<KorvexTest::GameDriver>(options);
    }();
    return *driver;
}

void SetDeviceLog(bool on) {
    if (I3D::HeadlessRecord* record = I3D::HeadlessRecordOf(Driver().game().Window().GetDevice()))
        record->SetLogging(on);
}

void StartMission(const std::string& file) {
    KX::Game& game = Driver().game();
    game.Missions().current = game.Missions().GetMissionNum(file.c_str());
    game.LoadMission();
    Driver().SkipStory();
}

struct RepeatRun {
    std::string file;
    int starts = 10;
    bool deviceLog = false;

    std::string Name() const {
        std::string name = "MissionRepeat/" + file + "/starts:" + std::to_string(starts);
        return deviceLog ? name + "/device_log" : name;
    }
};

// GAME_MEMORY_EXIT_AFTER=FILE ends the process right after the repeated
// starts of that mission, without freeing anything (for a heap profile).
std::string ExitAfter() {
    const char* value = std::getenv("GAME_MEMORY_EXIT_AFTER");
    return value ? value : "";
}

void MissionRepeat(benchmark::State& state, const RepeatRun& run) {
    std::vector<double> samples, heap;
    double peak = 0;
    for (auto _ : state) {
        SetDeviceLog(run.deviceLog);
        samples.clear();
        heap.clear();
        ResetPeak();
        StartMission(run.file);
        for (int i = 0; i < run.starts; ++i) {
            if (i > 0) Driver().Command("MissionRepeat");
            Driver().SkipStory();
            Driver().PlayFor(10.0f);
            samples.push_back(ResidentMegabytes());
            heap.push_back(HeapInUseMegabytes());
            PrintMaps(run.file + " start " + std::to_string(i + 1));
        }
        peak = PeakMegabytes();
        SetDeviceLog(false);
    }
    const double first = samples.front();
    std::string line = run.Name() + " resident / heap MB after each start:";
    for (size_t i = 0; i < samples.size(); ++i) {
        char sample[32];
        std::snprintf(sample, sizeof sample, " %.1f/%.1f", samples[i], heap[i]);
        line += sample;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    state.counters["after_first_MB"] = first;
    state.counters["growth_KB"] =
        (samples[std::min<size_t>(9, samples.size() - 1)] - first) * 1024.0;
    state.counters["heap_growth_KB"] =
        (heap[std::min<size_t>(9, heap.size() - 1)] - heap.front()) * 1024.0;
    state.counters["most_KB"] =
        (*std::max_element(samples.begin() + 1, samples.end()) - first) * 1024.0;
    state.counters["last_KB"] = (samples.back() - first) * 1024.0;
    state.counters["peak_MB"] = peak;
    if (ExitAfter() == run.file) std::_Exit(0);
}

int ExitAtMinute() {
    const char* value = std::getenv("GAME_MEMORY_EXIT_AT_MINUTE");
    return value ? std::atoi(value) : 0;
}

// Sounds load at their first play and stay for the program: a battle that
// first plays one after its first minute gains its buffers then, counted in
// sounds_loaded_later.
void LongBattle(benchmark::State& state, const std::string& file) {
    double afterMinute = 0, most = 0, peak = 0, heapAfterMinute = 0, heapMost = 0;
    int soundsAfterMinute = 0, decidedMinute = 0;
    KX::Game& game = Driver().game();
    for (auto _ : state) {
        ResetPeak();
        StartMission(file);
        std::string line = "LongBattle/" + file + " resident / heap MB each minute:";
        for (int minute = 1; minute <= 30; ++minute) {
            Driver().PlayFor(60.0f);
            const double resident = ResidentMegabytes(), heap = HeapInUseMegabytes();
            char sample[32];
            std::snprintf(sample, sizeof sample, " %.2f/%.2f", resident, heap);
            line += sample;
            if (minute == 1) {
                afterMinute = most = resident;
                heapAfterMinute = heapMost = heap;
                soundsAfterMinute = game.Sounds().GetSoundCount();
            }
            most = std::max(most, resident);
            heapMost = std::max(heapMost, heap);
            if (!decidedMinute && game.State() != KX::Game::kMissionRunning) decidedMinute = minute;
            if (minute == ExitAtMinute()) {
                std::fprintf(stderr, "%s\n", line.c_str());
                std::_Exit(0);
            }
        }
        std::fprintf(stderr, "%s\n", line.c_str());
        peak = PeakMegabytes();
    }
    state.counters["after_minute_MB"] = afterMinute;
    state.counters["growth_KB"] = (most - afterMinute) * 1024.0;
    state.counters["heap_growth_KB"] = (heapMost - heapAfterMinute) * 1024.0;
    state.counters["peak_MB"] = peak;
    state.counters["units"] = double(Driver().world().Tanks().Count());
    state.counters["sounds_loaded_later"] = game.Sounds().GetSoundCount() - soundsAfterMinute;
    // The game minute by which a side had won (0: still fighting at the end).
    state.counters["decided_minute"] = decidedMinute;
}

void Register(const RepeatRun& run) {
    benchmark::RegisterBenchmark(run.Name().c_str(),
                                 [run](benchmark::State& s) { MissionRepeat(s, run); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (const IGAME::Mission* mission : Driver().game().Missions().missions)
        files.push_back(mission->fileName.c_str());
    // GAME_MEMORY_STARTS=N: N starts of each mission instead of ten, for
    // shorter runs (the growth counters then compare the last start).
    const char* starts = std::getenv("GAME_MEMORY_STARTS");
    const int count = starts && std::atoi(starts) > 0 ? std::atoi(starts) : 10;
    for (const std::string& file : files) Register({file, count, false});
    // The busiest mission at length, and with the device's log kept.
    Register({"is04.ini", 30, false});
    if (!OnGlDevice()) Register({"is04.ini", 10, true});
    for (const std::string& file : files)
        benchmark::RegisterBenchmark(("LongBattle/" + file).c_str(),
                                     [file](benchmark::State& s) { LongBattle(s, file); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
