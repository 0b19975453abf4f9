// Design Insight numbers: the phase diagram, a run's column limits and a 21-point sweep.
#include <benchmark/benchmark.h>

#include "bench_cases.hpp"
#include "column/column_limits.hpp"
#include "column/phase_diagram.hpp"
#include "column/sweep.hpp"

namespace velmora {
namespace {

void BM_PhaseDiagramEthanolWater(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(phase_diagram(kEthanolWaterSystem).azeotrope);
}

void BM_EquilibriumCurveGrid(benchmark::State& state) {
  for (auto _ : state) {
    EquilibriumCurve c(kEthanolWaterSystem);
    benchmark::DoNotOptimize(c.grid_y(c.intervals() / 2));
  }
}

// R_min (a tangent pinch), N_min and the ideal stages of a 34-stage Design run.
void BM_ColumnLimitsTangentPinch(benchmark::State& state) {
  SimulationSettings s = bench::ethanol_defaults();
  s.mode = "Design Simulation";
  s.stages = 34;
  s.R = 3.14;
  const RunReport r = bench::solved(s);
  const EquilibriumCurve curve(*r.sys);
  for (auto _ : state) benchmark::DoNotOptimize(column_limits(r, curve).reflux.R_min);
}

// 21 points of the reflux ratio over the Lab range, each solved with its R_min.
void BM_Sweep21RefluxLabDefaults(benchmark::State& state) {
  const SimulationSettings s = bench::ethanol_defaults();
  const EquilibriumCurve curve(kEthanolWaterSystem);
  const auto values = sweep_values(Setting::R, 0.5, 3.5, kDefaultSweepPoints);
  for (auto _ : state) benchmark::DoNotOptimize(run_sweep(s, Setting::R, values, curve));
}

// The same over the Design range with the 50-stage column.
void BM_Sweep21RefluxDesign50Stages(benchmark::State& state) {
  const SimulationSettings s = bench::design_50_stages();
  const EquilibriumCurve curve(kEthanolWaterSystem);
  const auto values = sweep_values(Setting::R, 0.5, 5, kDefaultSweepPoints);
  for (auto _ : state) benchmark::DoNotOptimize(run_sweep(s, Setting::R, values, curve));
}

BENCHMARK(BM_PhaseDiagramEthanolWater)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EquilibriumCurveGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnLimitsTangentPinch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep21RefluxLabDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep21RefluxDesign50Stages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
