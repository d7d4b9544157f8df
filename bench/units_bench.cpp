// The arithmetic every turreted unit runs each frame: the gun frame, its
// inverse, the ballistic solution, and the hull placement on a slope.

#include <benchmark/benchmark.h>

#include "game/units/ballistics.h"
#include "game/units/unit_matrices.h"

namespace {

void BM_AimSolution(benchmark::State& state) {
    IGAME::UnitPivots pivots;
    pivots.turretPitch = {0, 1, 0.5f};
    pivots.turretTurn = {0, 0, -0.5f};
    I3D::Vector3 normal = I3D::Normalize({0.1f, 1, 0.2f});
    float angle = 0;
    for (auto _ : state) {
        angle += 0.001f;
        I3D::Matrix4 gun = IGAME::GunMatrix(pivots, {}, angle, normal, 0.3f, 0.1f);
        I3D::Matrix4 inverse;
        gun.Inverse(inverse);
        I3D::Vector3 aim = IGAME::BallisticAim({60, 3, 80}, 100, false);
        benchmark::DoNotOptimize(I3D::TransformCoord(aim, inverse));
    }
}
BENCHMARK(BM_AimSolution);

void BM_HullOnSlope(benchmark::State& state) {
    IGAME::UnitPivots pivots;
    pivots.turn = {0, 0, 1};
    pivots.pitchRoll = {0, 0.5f, 0};
    I3D::Vector3 normal = I3D::Normalize({0.3f, 1, -0.1f});
    float heading = 0;
    for (auto _ : state) {
        heading += 0.001f;
        benchmark::DoNotOptimize(IGAME::HullMatrix(pivots, {10, 2, 30}, heading, normal));
    }
}
BENCHMARK(BM_HullOnSlope);

}  // namespace
