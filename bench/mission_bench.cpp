// The shipped missions on the headless device with the real scene, started
// as the game starts them: the time of a mission start, of a device reset
// (the world's full re-initialisation), resident memory at its peak, over
// repeated starts of one mission, over a long battle, and over an hour of
// a mission played through the game (the soak); a device reset through the
// game. Run from the
// release build; the run folder beside the build holds the missions.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/platform/d3d/d3d_faults.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/platform/memory_policy.h"
#include "engine/resources/texture_level.h"
#include "engine/resources/texture_manager.h"
#include "game/app/mission_rules.h"
#include "game/app/support/game_driver.h"
#include "game/missions/mission_lib.h"
#include "game/world/ground_stamps.h"
#include "game/world/quad_tree_scene.h"
#include "game/world/world.h"
#include "support/headless_device.h"

namespace {

constexpr int kShippedMissions = 8;

// Resident and peak resident memory of this process, in kilobytes.
long StatusKilobytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return 0;
}
double ResidentMegabytes() {
    return double(StatusKilobytes("VmRSS:")) / 1024.0;
}
double PeakMegabytes() {
    return double(StatusKilobytes("VmHWM:")) / 1024.0;
}

// What the game gives a running mission, reduced to a clock.
class BenchHost : public KX::MissionHost {
  public:
    explicit BenchHost(I3D::RenderContext& context) : context_(context) {}
    float Now() const override { return now; }
    int32_t State() const override { return state_; }
    void SetState(int32_t state) override { state_ = state; }
    void ShowProgress(const char*) override {}
    void PlayMusic(const char*) override {}
    void SetStoryItem(const char*) override {}
    const IGAME::StoryItem* PlayingStoryItem() const override { return nullptr; }
    void OpenOrders() override {}
    void Command(const char*) override {}
    I3D::RenderContext* WorldRenderContext() override { return &context_; }
    IGAME::SoundPlayer* WorldSound() override { return nullptr; }

    float now = 0;

  private:
    I3D::RenderContext& context_;
    int32_t state_ = 0;
};

class RunFolder {
  public:
    RunFolder() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(KORVEX_RUN_DIR);
    }
    ~RunFolder() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
    }

  private:
    std::filesystem::path previous_;
};

// One shipped mission, started through the mission rules on a world with
// the quad tree scene.
class ShippedMission {
  public:
    explicit ShippedMission(int mission) : host_(context_) {
        context_ = gpu_.Context();
        missions_.SetDecalLibrary(&decals_);
        missions_.Create("Missions");
        missions_.current = mission;
        scene_ = std::make_unique<IGAME::QuadTreeScene>(context_);
        world = std::make_unique<IGAME::World>(scene_.get());
        rules_ = std::make_unique<KX::MissionRules>(*world, missions_, host_);
    }
    ~ShippedMission() {
        rules_.reset();
        world.reset();
        IGAME::GroundStamps::Process().Release(*scene_);
        scene_.reset();
        I3D::TextureManager::ReleaseAll();
    }

    const char* Name() const { return missions_.missions[missions_.current]->fileName.c_str(); }
    // The free pages of the heap go back after it, as the game's own start
    // gives them back.
    void Start() {
        rules_->LoadMission();
        I3D::ReturnFreeMemory();
    }
    // One frame of the running game: physics, then the mission's checks.
    void Step() {
        frame_.dt = 0.05f;
        frame_.now += 0.1f;  // game time runs about twice as fast as the frames
        host_.now = frame_.now;
        world->Physics(frame_);
        if (host_.State() == KX::kStateMissionRunning) rules_->CheckEvents();
        rules_->UpdateAirfields();
        scene_->Tree().UpdatePatchMipmaps();
    }
    float Now() const { return frame_.now; }
    // The loss of the device and its reset, as the game's window sees them.
    void ResetDevice() {
        D3DPRESENT_PARAMETERS params{};
        params.Windowed = TRUE;
        gpu_.Device()->Reset(&params);
        world->Init3D(true);
    }
    uint64_t PatchChecksum() {
        scene_->Tree().UpdatePatchMipmaps();
        uint64_t hash = 1469598103934665603ull;
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column) {
                float x = -1024.0f + 256.0f * (float(column) + 0.5f);
                float z = -1024.0f + 256.0f * (float(row) + 0.5f);
                IDirect3DTexture8* texture = scene_->Tree().PatchTextureAt(x, 0, z);
                if (!texture) continue;
                for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
                    D3DSURFACE_DESC desc;
                    texture->GetLevelDesc(level, &desc);
                    I3D::LockedLevel locked(texture, level);
                    for (uint32_t y = 0; y < desc.Height; ++y) {
                        const auto* bytes = reinterpret_cast<const uint8_t*>(locked.Row(y));
                        for (size_t i = 0; i < desc.Width * 4u; ++i)
                            hash = (hash ^ bytes[i]) * 1099511628211ull;
                    }
                }
            }
        return hash;
    }

    std::unique_ptr<IGAME::World> world;

  private:
    RunFolder folder_;
    KorvexTest::HeadlessDevice gpu_{800, 600};
    I3D::RenderContext context_;
    BenchHost host_;
    IGAME::DecalLibrary decals_;
    IGAME::MissionLib missions_;
    std::unique_ptr<IGAME::QuadTreeScene> scene_;
    std::unique_ptr<KX::MissionRules> rules_;
    IGAME::FrameContext frame_;
};

std::string Hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// LoadMission of each shipped mission, and the peak resident memory of the
// process after it and a minute of its battle.
void BM_MissionStart(benchmark::State& state) {
    ShippedMission mission(int(state.range(0)));
    for (auto _ : state) mission.Start();
    for (int i = 0; i < 600; ++i) mission.Step();
    state.SetLabel(mission.Name());
    state.counters["units"] = double(mission.world->Tanks().Count());
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_MissionStart)
    ->DenseRange(0, kShippedMissions - 1)
    ->ArgName("mission")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A device reset of a started mission after a minute of battle. The label
// is the checksum of every patch texel after the reset, which must not
// change with the way the reset is made.
void BM_MissionDeviceReset(benchmark::State& state) {
    ShippedMission mission(int(state.range(0)));
    mission.Start();
    for (int i = 0; i < 600; ++i) mission.Step();
    for (auto _ : state) mission.ResetDevice();
    state.SetLabel(std::string(mission.Name()) + " " + Hex(mission.PatchChecksum()));
}
BENCHMARK(BM_MissionDeviceReset)
    ->DenseRange(0, kShippedMissions - 1)
    ->ArgName("mission")
    ->Unit(benchmark::kMillisecond);

// Ten starts of one mission in a row, as "MissionRepeat" does: the growth of
// resident memory after the first.
void BM_MissionRepeat(benchmark::State& state) {
    ShippedMission mission(int(state.range(0)));
    double first = 0, last = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            mission.Start();
            for (int s = 0; s < 100; ++s) mission.Step();
            if (i == 0) first = ResidentMegabytes();
        }
        last = ResidentMegabytes();
    }
    state.SetLabel(mission.Name());
    state.counters["after_first_MB"] = first;
    state.counters["growth_KB"] = (last - first) * 1024.0;
}
BENCHMARK(BM_MissionRepeat)
    ->DenseRange(0, kShippedMissions - 1)
    ->ArgName("mission")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Thirty minutes of game time of one mission, its events and airfields
// running: resident memory after the first minute and its growth since.
void BM_MissionLongBattle(benchmark::State& state) {
    ShippedMission mission(int(state.range(0)));
    double afterMinute = 0, most = 0;
    for (auto _ : state) {
        mission.Start();
        while (mission.Now() < 60.0f) mission.Step();
        afterMinute = most = ResidentMegabytes();
        // Sampled once per minute of game time.
        for (float minute = 120.0f; minute <= 30 * 60.0f; minute += 60.0f) {
            while (mission.Now() < minute) mission.Step();
            most = std::max(most, ResidentMegabytes());
        }
    }
    state.SetLabel(mission.Name());
    state.counters["after_minute_MB"] = afterMinute;
    state.counters["growth_KB"] = (most - afterMinute) * 1024.0;
    state.counters["units"] = double(mission.world->Tanks().Count());
}
BENCHMARK(BM_MissionLongBattle)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// An hour of game time of a shipped mission with two airfields, played
// through the game object on the headless device: the world drawn, the
// story skipped. Resident
// memory sampled every game minute; growth_KB is the most it rose above
// the first minute's sample (goal: at most 1 MB). With repeat 1, half a
// minute after a side has won the mission is repeated as its result menu
// offers (the airfields' stock is not refilled by a repeat); with repeat 0
// the decided battle plays on. Arrivals and deaths
// count the frames' changes of the unit list (a lower bound: one frame's
// arrival and death cancel). Run alone: --benchmark_filter=GameSoak. The
// rise within the first game minutes is the battle at its height (live
// effects and projectiles) and each sound's buffers loaded at its first play.
void BM_GameSoak(benchmark::State& state) {
    const bool repeat = state.range(0) != 0;
    KorvexTest::GameDriver::Options options;
    options.frameSeconds = 0.05;
    options.deviceLog = false;  // the test device's log is not the game's memory
    KorvexTest::GameDriver driver(options);
    KX::Game& game = driver.game();
    const int32_t mission = game.Missions().GetMissionNum("pa03.ini");
    double afterMinute = 0, most = 0;
    int arrivals = 0, deaths = 0, starts = 0, units = 0, mostUnits = 0, frames = 0;
    float decided = -1;
    I3D::LiveResources firstLive;
    std::string samples;
    auto start = [&] {
        game.Missions().current = mission;
        game.LoadMission();
        driver.Frame();
        ++starts;
        units = int(driver.world().Tanks().Count());
    };
    for (auto _ : state) {
        start();
        const float begin = game.Clock().now;
        for (int minute = 1; minute <= 60; ++minute) {
            while (game.Clock().now - begin < 60.0f * float(minute)) {
                if (game.PlayingStory()) driver.SkipStory();
                if (game.State() != KX::Game::kMissionDecided) decided = -1;
                if (game.State() == KX::Game::kMissionDecided && decided < 0)
                    decided = game.Clock().now;
                if (!game.IsMissionRunning() ||
                    (repeat && decided >= 0 && game.Clock().now - decided > 30.0f)) {
                    driver.Command("MissionRepeat");
                    decided = -1;
                    ++starts;
                    units = int(driver.world().Tanks().Count());
                }
                driver.Frame();
                ++frames;
                const int now = int(driver.world().Tanks().Count());
                if (now > units) arrivals += now - units;
                if (now < units) deaths += units - now;
                units = now;
                mostUnits = std::max(mostUnits, now);
            }
            const double resident = ResidentMegabytes();
            if (minute == 1) {
                afterMinute = most = resident;
                firstLive = I3D::LiveResourceCounts();
            }
            most = std::max(most, resident);
            const struct mallinfo2 heap = mallinfo2();
            char sample[32];
            std::snprintf(sample, sizeof sample, "%s%.1f/%.1f", minute == 1 ? "" : " ", resident,
                          double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0));
            samples += sample;
        }
    }
    std::fprintf(stderr, "resident / heap in use MB per game minute: %s\n", samples.c_str());
    state.SetLabel(game.Missions().missions[mission]->fileName.c_str());
    state.counters["after_minute_MB"] = afterMinute;
    state.counters["growth_KB"] = (most - afterMinute) * 1024.0;
    state.counters["arrivals"] = arrivals;
    state.counters["deaths"] = deaths;
    state.counters["starts"] = starts;
    state.counters["most_units"] = mostUnits;
    state.counters["frames"] = frames;
    const I3D::LiveResources live = I3D::LiveResourceCounts();
    state.counters["textures_gained"] = double(live.textures - firstLive.textures);
    state.counters["buffers_gained"] = double(live.vertexBuffers + live.indexBuffers -
                                              firstLive.vertexBuffers - firstLive.indexBuffers);
}
BENCHMARK(BM_GameSoak)->Arg(0)->Arg(1)->ArgName("repeat")->Unit(benchmark::kSecond)->Iterations(1);

// One loss of the device and its reset through the game, of the busiest
// shipped mission after twenty seconds of battle: the failed present, the
// reset, and the next frame with the game's full re-initialisation (every
// cached texture, the font, the mouse, menus, news and the world), drawn.
void BM_GameDeviceReset(benchmark::State& state) {
    KorvexTest::GameDriver driver;
    KX::Game& game = driver.game();
    game.Missions().current = game.Missions().GetMissionNum("is04.ini");
    game.LoadMission();
    driver.SkipStory();
    driver.PlayFor(20.0f);
    for (auto _ : state) {
        I3D::D3DTestFaults().presentsLost = 1;
        for (int i = 0; i < 4 && !game.PendingReinit(); ++i) driver.Frame();
        driver.Frame();
    }
    I3D::ClearD3DTestFaults();
    state.SetLabel(game.CurrentMission().fileName.c_str());
}
BENCHMARK(BM_GameDeviceReset)->Unit(benchmark::kMillisecond);
