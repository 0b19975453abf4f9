// One run of each system's defaults and a 50-stage Design run, whose first solves close, and two
// runs whose first solve does not: bottoms solve, fallback search and derived results.
#include <benchmark/benchmark.h>

#include <sstream>

#include "bench_cases.hpp"
#include "column/run.hpp"

namespace velmora {
namespace {

using bench::design_50_stages;
using bench::design_search_42_stages;
using bench::ethanol_defaults;
using bench::lab_jump;
using bench::methanol_defaults;

void run(benchmark::State& state, const SimulationSettings& s) {
  for (auto _ : state) {
    std::ostringstream out;
    RunReport r = solve_run(s, out);
    benchmark::DoNotOptimize(r.xB);
  }
}

void BM_RunEthanolWaterDefaults(benchmark::State& state) {
  run(state, ethanol_defaults());
}
void BM_RunMethanolIsopropanolDefaults(benchmark::State& state) {
  run(state, methanol_defaults());
}
void BM_RunDesign50Stages(benchmark::State& state) {
  run(state, design_50_stages());
}
// The same column found by the search costs its extra evaluations, counted here.
void BM_RunDesignSearch42Stages(benchmark::State& state) {
  run(state, design_search_42_stages());
  state.counters["search_evaluations"] =
      bench::solved(design_search_42_stages()).search_evaluations;
}
void BM_RunLabJump(benchmark::State& state) {
  run(state, lab_jump());
  state.counters["search_evaluations"] = bench::solved(lab_jump()).search_evaluations;
}

// The figure's 101-point equilibrium curve, built after the timed part of a run.
void BM_FigureDataDefaults(benchmark::State& state) {
  const RunReport r = bench::solved(ethanol_defaults());
  for (auto _ : state) benchmark::DoNotOptimize(figure_data(r).eq_y.back());
}

BENCHMARK(BM_RunEthanolWaterDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunMethanolIsopropanolDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunDesign50Stages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunDesignSearch42Stages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLabJump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FigureDataDefaults)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
