// A library pair's run beside a built-in's of the same mode: the general correlation forms
// (exponentials in place of Antoine's power of ten, Wilson parameters that vary with T) should
// cost at most half as much again.
#include <benchmark/benchmark.h>

#include <sstream>

#include "column/run.hpp"
#include "column/settings.hpp"

namespace velmora {
namespace {

void run_defaults(benchmark::State& state, std::string_view system, std::string_view mode) {
  const SimulationSettings s = default_settings(*find_system(system), mode);
  for (auto _ : state) {
    std::ostringstream out;
    RunReport r = solve_run(s, out);
    benchmark::DoNotOptimize(r.xB);
  }
  std::ostringstream out;
  state.counters["failed"] = solve_run(s, out).failed;
}

void BM_PairLab(benchmark::State& state, std::string_view system) {
  run_defaults(state, system, kLabMode);
}
void BM_PairDesign(benchmark::State& state, std::string_view system) {
  run_defaults(state, system, kDesignMode);
}

BENCHMARK_CAPTURE(BM_PairLab, ethanol_water, kEthanolWater)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PairLab, methanol_isopropanol, kMethanolIsopropanol)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PairLab, acetone_water, "acetone/water")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PairLab, methanol_water, "methanol/water")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PairLab, benzene_toluene, "benzene/toluene")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PairDesign, ethanol_water, kEthanolWater)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PairDesign, acetone_water, "acetone/water")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PairDesign, methanol_water, "methanol/water")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PairDesign, benzene_toluene, "benzene/toluene")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
