// Lookup-grid radius queries against a scan of every object, with objects
// spread evenly over the 2048 x 2048 world on the world's 256 x 256 grid.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "game/world/lut2d.h"

namespace {

// Times radius queries made two ways over one fixed random layout, and checks that both ways find
// equally many objects. A Scene owns its objects and hands their raw pointers to its grid. The
// benchmarks take a shared const Scene from SceneOf before their loops start, so building it is
// not timed. Both query methods empty the caller's array first, and all three benchmarks walk the
// same 256 centres in the same order.
class Placed : public I3D::ManagedObject {
  public:
    static char kTag;
    Placed(float x, float z) : pos_{x, 0, z} {}
    void* GetOwner() override { return this; }
    const void* GetKind() override { return &kTag; }
    void SetPos(float x, float y, float z) override {
        pos_[0] = x;
        pos_[1] = y;
        pos_[2] = z;
    }
    const float* GetPos() override { return pos_; }
    void SetVisible(bool v) override { visible = v; }
    bool IsVisible() override { return visible; }

  private:
    float pos_[3];
};
char Placed::kTag;

struct Scene {
    explicit Scene(int count) {
        I3D::RandomGenerator random(12345);
        // Gives steps of 0.1 from -1024.0 (remainder 0) to 1023.9 (remainder 20479), so no
        // coordinate reaches the far edge at 1024. The fixed seed keeps the layout the same
        // between runs.
        auto coordinate = [&] { return float(random.Next() % 20480) * 0.1f - 1024.0f; };
        grid.Init(256, 256, 2048.0f, 2048.0f);
        for (int k = 0; k < count; ++k) {
            // Held by pointer so that an object keeps its address when the vector grows; the grid
            // has been given that address.
            objects.push_back(std::make_unique<Placed>(coordinate(), coordinate()));
            grid.Add(objects.back().get());
        }
        for (int k = 0; k < 256; ++k) centres.push_back({coordinate(), 0, coordinate()});
    }

    void GridQuery(int q, float radius, I3D::GrowableArray<I3D::ManagedObject*>& out) const {
        out.SetCount(0);
        grid.QueryRadius(centres[q].data(), radius, out);
    }
    void ScanQuery(int q, float radius, I3D::GrowableArray<I3D::ManagedObject*>& out) const {
        out.SetCount(0);
        const float cx = centres[q][0], cz = centres[q][2], r2 = radius * radius;
        for (const auto& object : objects) {
            const float* p = object->GetPos();
            float dx = p[0] - cx, dz = p[2] - cz;
            // Compares squares to spare a root, and ignores height. The limit itself is outside:
            // with radius 100, an offset of 60 and 80 gives 10000, which is not below 10000.
            if (dx * dx + dz * dz < r2) out.Append(object.get());
        }
    }

    I3D::LUT2D grid;
    std::vector<std::unique_ptr<Placed>> objects;
    std::vector<std::array<float, 3>> centres;
};

const Scene& SceneOf(int count) {
    // The first call builds both scenes, whichever count it asks for; later calls reuse them.
    static Scene small(1000), large(10000);
    return count == 1000 ? small : large;
}

void BM_GridQuery(benchmark::State& state) {
    const Scene& scene = SceneOf(int(state.range(0)));
    I3D::GrowableArray<I3D::ManagedObject*> out(256);
    int q = 0;
    for (auto _ : state) {
        scene.GridQuery(q, float(state.range(1)), out);
        benchmark::DoNotOptimize(out.Data());
        // Wraps from 255 to 0; the mask works because the number of centres is a power of two.
        q = (q + 1) & 255;
    }
}

void BM_ScanQuery(benchmark::State& state) {
    const Scene& scene = SceneOf(int(state.range(0)));
    I3D::GrowableArray<I3D::ManagedObject*> out(256);
    int q = 0;
    for (auto _ : state) {
        scene.ScanQuery(q, float(state.range(1)), out);
        benchmark::DoNotOptimize(out.Data());
        q = (q + 1) & 255;
    }
}

// Both forms over the same 256 centres in one run; "speedup" is scan time
// divided by grid time.
void BM_GridSpeedup(benchmark::State& state) {
    const Scene& scene = SceneOf(int(state.range(0)));
    const float radius = float(state.range(1));
    I3D::GrowableArray<I3D::ManagedObject*> out(256);
    using Clock = std::chrono::steady_clock;
    Clock::duration gridTime{}, scanTime{};
    // Grid counts are added and scan counts subtracted, so equal totals end at 0 even if the
    // unsigned value wraps on the way. It compares totals, not the objects themselves.
    size_t found = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int q = 0; q < 256; ++q) {
            scene.GridQuery(q, radius, out);
            found += size_t(out.Count());
        }
        auto t1 = Clock::now();
        for (int q = 0; q < 256; ++q) {
            scene.ScanQuery(q, radius, out);
            found -= size_t(out.Count());
        }
        auto t2 = Clock::now();
        gridTime += t1 - t0;
        scanTime += t2 - t1;
    }
    if (found != 0) state.SkipWithError("grid and scan found different objects");
    state.counters["grid_us_per_query"] =
        std::chrono::duration<double, std::micro>(gridTime).count() / (256.0 * state.iterations());
    state.counters["scan_us_per_query"] =
        std::chrono::duration<double, std::micro>(scanTime).count() / (256.0 * state.iterations());
    state.counters["speedup"] = double(scanTime.count()) / double(gridTime.count());
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int count : {1000, 10000})
        for (int radius : {100, 300}) b->Args({count, radius});
}

BENCHMARK(BM_GridQuery)->Apply(Sizes);
BENCHMARK(BM_ScanQuery)->Apply(Sizes);
BENCHMARK(BM_GridSpeedup)->Apply(Sizes);

}  // namespace
