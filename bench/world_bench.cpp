// One physics step of a world in which every unit is fighting: two sides in
// alternating rows 20 units apart, each unit with enemies in range, hit
// points high enough that nobody dies, so units, shells and effects stay at
// their steady numbers while the step is timed. Once with the empty scene
// (the simulation alone), once with the quad tree on the headless device,
// where every move also refiles the unit's models, and once more with a
// scene prepared from a camera that sees the whole battle, so that refiled
// and withdrawn models also leave and enter a full visible set.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/ini_loader.h"
#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/memory_policy.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"
#include "engine/scene/terrain_painter.h"
#include "game/units/frame_context.h"
#include "game/world/ground_stamps.h"
#include "game/world/quad_tree_scene.h"
#include "game/world/support/seeded_battle.h"
#include "game/world/world.h"
#include "support/user_counter.h"

namespace {

// The heap as the game sets it up before its first allocation: which blocks
// are mapped on their own and which share the heap with the small objects
// decides the pages the step walks.
[[maybe_unused]] const bool kGameMemoryPolicy = (I3D::SetMemoryPolicy(), true);

constexpr const char* kTanks =
    "[tank]\nID=1\nModel=tank.x\nTurretModel=turret.x\nHasTurret=true\nSize=5\n"
    "HitPoints=1000000000\nShootRange=100\nProjectile=1\nTurretPitchY=1\n"
    "ProjectileSpawnPosZ=2\n"
    "[squad]\nID=2\nModel=tank.x\nTurretModel=turret.x\nHasTurret=true\nSize=5\n"
    "HitPoints=1000000000\nShootRange=40\nProjectile=1\nTurretPitchY=1\n"
    "ProjectileSpawnPosZ=2\n";
constexpr const char* kProjectiles =
    "[shell]\nID=1\nLaunchSpeed=100\nShotDelay=2\nHitAmount=30\nGroundHitPFX=11\nHitPFX=13\n"
    "HitPFXNum=2\nHitPFXSpread=1\nLaunchPFX=14\n";
constexpr const char* kEffects =
    "[a]\nID=11\nLifeTime=0.5\n[b]\nID=13\nLifeTime=0.4\n"
    "[c]\nID=14\nLifeTime=0.3\n";

constexpr const char* kModel =
    "xof 0303txt 0032\nMesh m {\n 4;\n -1;0;-1;, 1;0;-1;, 0;0;1;, 0;2;0;;\n"
    " 4;\n 3;0,1,3;, 3;1,2,3;, 3;2,0,3;, 3;0,2,1;;\n}\n";

std::string Bitmap(int w, int h, uint32_t rgb) {
    auto put = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
    };
    int row = (w * 3 + 3) & ~3;
    std::string s = "BM";
    put(s, uint32_t(54 + row * h), 4);
    put(s, 0, 4);
    put(s, 54, 4);
    put(s, 40, 4);
    put(s, uint32_t(w), 4);
    put(s, uint32_t(h), 4);
    put(s, 1, 2);
    put(s, 24, 2);
    for (int i = 0; i < 6; ++i) put(s, 0, 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) put(s, rgb, 3);
        s.append(size_t(row - w * 3), '\0');
    }
    return s;
}

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// The processor's own count of user-mode cycles or instructions of this
// thread, read around the timed steps: on a shared machine the wall time of
// a step swings with the load, the instruction count not at all and the
// cycle count far less. Reads 0 where the kernel does not allow counting.
class ThreadCounter {
  public:
    explicit ThreadCounter(uint64_t event) : fd_(KorvexBench::OpenUserCounter(event)) {}
    ~ThreadCounter() {
        if (fd_ >= 0) close(fd_);
    }
    ThreadCounter(const ThreadCounter&) = delete;
    ThreadCounter& operator=(const ThreadCounter&) = delete;

    uint64_t Read() const {
        uint64_t value = 0;
        if (fd_ < 0 || read(fd_, &value, sizeof value) != sizeof value) return 0;
        return value;
    }

  private:
    int fd_ = -1;
};

// A headless device with the pictures and models the scene asks for.
class HeadlessScene {
  public:
    explicit HeadlessScene(const std::filesystem::path& folder) {
        auto write = [&](std::string name, const std::string& content) {
            for (char& c : name)
                if (c == '\\') c = '/';
            std::filesystem::create_directories((folder / name).parent_path());
            std::ofstream(folder / name, std::ios::binary) << content;
        };
        for (int i = 0; i < I3D::kGroundTextureCount; ++i)
            write(I3D::kGroundTextureNames[i], Bitmap(64, 64, 0x406020));
        for (const char* name : {"Water", "TerrainDetail", "Terrain", "trees", "trees_alpha",
                                 "olivetree", "olivetree_alpha", "Drag", "SelectBox"})
            write(std::string("Textures/") + name + ".bmp", Bitmap(32, 32, 0x808080));
        for (const char* name : {"tree1", "palm1", "palm2", "olivetree", "tank", "turret"})
            write(std::string("Models/") + name + ".x", kModel);
        I3D::TextureOptions::Use(IniLoader::FromText("[Terrain]\nFile=Textures\\Terrain.bmp\n"));

        I3D::SelectPlatformBackend(I3D::PlatformBackend::Headless);
        WNDCLASSA c{};
        c.lpfnWndProc = Procedure;
        c.lpszClassName = "WorldBench";
        RegisterClassA(&c);
        window_ = CreateWindowExA(0, "WorldBench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                  nullptr, nullptr, nullptr, nullptr);
        d3d_ = I3D::CreateHeadlessDirect3D();
        D3DPRESENT_PARAMETERS params;
        params.Windowed = TRUE;
        params.hDeviceWindow = window_;
        params.BackBufferWidth = 320;
        params.BackBufferHeight = 240;
        if (d3d_)
            d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device_);
        context.device = device_;
        scene = std::make_unique<IGAME::QuadTreeScene>(context);
    }
    ~HeadlessScene() {
        IGAME::GroundStamps::Process().Release(*scene);
        scene.reset();
        I3D::TextureManager::ReleaseAll();
        I3D::TextureOptions::Forget();
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
        if (window_) DestroyWindow(window_);
        UnregisterClassA("WorldBench", nullptr);
    }

    I3D::RenderContext context;
    std::unique_ptr<IGAME::QuadTreeScene> scene;

  private:
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
};

// A scratch folder with the three libraries, the working directory while
// the world is built (the libraries are read from "Libs").
class Battlefield {
  public:
    // One front: every unit in one block of alternating rows, so the fight
    // grows denser with the block. Squads: six units in two rows of three,
    // 12 apart, shooting 40 far, the squads 68 apart, so every squad fights
    // only itself and the work per unit is the same at any number.
    enum Layout { kFront = 0, kSquads = 1 };

    // scene: 0 none, 1 the quad tree, 2 the quad tree with everything in view.
    Battlefield(int units, int scene, Layout layout) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("korvex_world_bench_" + std::to_string(getpid()) + "_" + std::to_string(units));
        std::filesystem::create_directories(folder_ / "Libs");
        std::ofstream(folder_ / "Libs/Tanks.ini") << kTanks;
        std::ofstream(folder_ / "Libs/Projectiles.ini") << kProjectiles;
        std::ofstream(folder_ / "Libs/ParticleEffects.ini") << kEffects;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);

        if (scene != 0) headless_ = std::make_unique<HeadlessScene>(folder_);
        world = std::make_unique<IGAME::World>(headless_ ? headless_->scene.get() : nullptr);
        IGAME::WorldDesc desc;
        if (headless_) desc.renderContext = &headless_->context;
        korvex_test::AddOpenLand(desc);
        desc.seed = 1;
        world->Create(desc);

        for (int i = 0; i < units; ++i) {
            korvex_test::BattleSpot spot =
                korvex_test::BattleSpotOf(i, units,
                                          layout == kSquads ? korvex_test::BattleLayout::kSquads
                                                            : korvex_test::BattleLayout::kFront);
            int row = spot.row;
            float x = spot.x, z = spot.z;
            IGAME::SpawnRequest r;
            r.kind = IGAME::SpawnUnit;
            r.type = layout == kSquads ? 2 : 1;
            r.owner = row % 2 ? 1 : 2;
            r.position = {x, world->Terrain().GetHeight(x, z), z};
            r.heading = row % 2 ? 3.1415927f : 0.0f;
            world->Spawn().ISpawn(r);
        }
        if (scene == 2) ShowEverything();
        // Into the thick of it: shells in the air, effects running.
        for (int i = 0; i < 100; ++i) Step();
    }
    ~Battlefield() {
        world.reset();
        headless_.reset();
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::remove_all(folder_, ec);
    }

    // Model instances in the visible set.
    size_t ListedModels() const {
        size_t n = 0;
        if (headless_)
            for (const auto& texture : headless_->scene->Tree().VisibleModels())
                for (const auto& model : texture.models) n += model.instances.size();
        return n;
    }

    void Step() {
        frame.dt = 0.05f;
        frame.now += 0.05f;
        world->Physics(frame);
        // The frame that follows brings the darkened patches' mip levels up
        // to date; that work belongs to the step that darkened them.
        if (headless_) {
            const uint64_t instructions0 = mipmapInstructions_.Read();
            const uint64_t cycles0 = mipmapCycles_.Read();
            auto start = std::chrono::steady_clock::now();
            headless_->scene->Tree().UpdatePatchMipmaps();
            mipmapSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            mipmapCycles += mipmapCycles_.Read() - cycles0;
            mipmapInstructions += mipmapInstructions_.Read() - instructions0;
        }
    }

    std::unique_ptr<IGAME::World> world;
    IGAME::FrameContext frame;
    double mipmapSeconds = 0;
    // The mip-map update's own share of the thread's counts.
    uint64_t mipmapCycles = 0, mipmapInstructions = 0;

  private:
    // A camera straight above the map: x and z of the ground map to the
    // screen, every node is inside the view and lists its models.
    void ShowEverything() {
        I3D::RenderContext& context = headless_->context;
        I3D::Matrix4 m;
        m.m[0][0] = 1.0f / 1024;
        m.m[2][1] = 1.0f / 1024;
        m.m[1][2] = 1.0f / 4096;
        m.m[3][2] = 0.5f;
        m.m[3][3] = 1;
        context.viewProjection = m;
        headless_->scene->Tree().Create(&context);
    }

    std::filesystem::path folder_, previous_;
    std::unique_ptr<HeadlessScene> headless_;
    ThreadCounter mipmapCycles_{PERF_COUNT_HW_CPU_CYCLES},
        mipmapInstructions_{PERF_COUNT_HW_INSTRUCTIONS};
};

void BM_WorldPhysicsStep(benchmark::State& state) {
    const int units = int(state.range(0));
    Battlefield field(units, int(state.range(1)), Battlefield::Layout(state.range(2)));
    I3D::SectionProfile& profile = field.world->PhysicsProfile();
    for (int i = 0; i < profile.Count(); ++i) profile.Reset(i);
    field.mipmapSeconds = 0;
    field.mipmapCycles = field.mipmapInstructions = 0;
    ThreadCounter cycles(PERF_COUNT_HW_CPU_CYCLES), instructions(PERF_COUNT_HW_INSTRUCTIONS),
        misses(PERF_COUNT_HW_CACHE_MISSES);
    const uint64_t cycles0 = cycles.Read(), instructions0 = instructions.Read(),
                   misses0 = misses.Read();
    for (auto _ : state) field.Step();
    const double steps = double(state.iterations());
    state.counters["Mcycles"] = double(cycles.Read() - cycles0) / 1e6 / steps;
    state.counters["Minstr"] = double(instructions.Read() - instructions0) / 1e6 / steps;
    // Cache misses per unit: the step's memory traffic, which the cycles
    // per unit follow once the battle no longer fits the caches.
    state.counters["misses_per_unit"] = double(misses.Read() - misses0) / steps / units;
    state.counters["kcycles_per_unit"] = double(cycles.Read() - cycles0) / 1e3 / steps / units;
    state.counters["mipmaps_us"] = field.mipmapSeconds * 1e6 / double(state.iterations());
    state.counters["mipmaps_kcycles"] = double(field.mipmapCycles) / 1e3 / steps;
    state.counters["mipmaps_kinstr"] = double(field.mipmapInstructions) / 1e3 / steps;
    // Microseconds per step of the sections that carry the work.
    for (int i : {0, 2, 3, 5, 6})
        state.counters[profile.Get(i).name + "_us"] =
            double(profile.Get(i).accumulator) * 1e6 / double(state.iterations());
    state.counters["units"] = double(field.world->Tanks().Count());
    state.counters["shells"] = double(field.world->Projectiles().Count());
    state.counters["effects"] = double(field.world->ParticleEffects().Count());
    if (state.range(1) == 2) state.counters["listed"] = double(field.ListedModels());
    // Time of one step divided by the units in it.
    state.counters["per_unit"] = benchmark::Counter(
        double(units), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// scene: 0 the empty scene, 1 the quad tree on the headless device, 2 the
// same with the whole battle in view; layout: 0 one front, 1 squads. A
// fixed number of steps, so that every run and every build times the same
// stretch of the same battle (the fight changes as it goes on).
BENCHMARK(BM_WorldPhysicsStep)
    ->ArgsProduct({{100, 1000, 5000}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"units", "scene", "layout"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

// The whole seeded battle of the pinned battle test at full size: 1,000
// units for 600 steps. The label is its checksum and whether it is still the
// pinned one, which an optimisation must leave as it was.
void BM_SeededBattle(benchmark::State& state) {
    const auto layout = korvex_test::BattleLayout(state.range(0));
    const uint64_t pinned[] = {0xf9b74c07743dfcd5ull, 0x7dc92653c4baebbaull};
    uint64_t checksum = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        korvex_test::SeededBattle battle(int(state.range(1)), layout);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        battle.Run(int(state.range(2)));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        checksum = battle.Checksum();
        state.ResumeTiming();
    }
    char text[40];
    std::snprintf(text, sizeof text, "%016llx %s", static_cast<unsigned long long>(checksum),
                  checksum == pinned[state.range(0) & 1] ? "pinned" : "CHANGED");
    state.SetLabel(text);
    state.counters["step_ms"] = seconds * 1e3 / double(state.range(2)) / double(state.iterations());
}
// layout: 0 one front, 1 squads.
BENCHMARK(BM_SeededBattle)
    ->ArgsProduct({{0, 1}, {1000}, {600}})
    ->ArgNames({"layout", "units", "steps"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
