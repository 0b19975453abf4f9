// Target searches on the Lab defaults, beside the plain run they repeat: each search's forward
// runs are counted.
#include <benchmark/benchmark.h>

#include "bench_cases.hpp"
#include "column/target_design.hpp"

namespace velmora {
namespace {

void search(benchmark::State& state, const SimulationSettings& s, const TargetRequest& request) {
  int evaluations = 0;
  for (auto _ : state) {
    const TargetResult r = design_to_target(s, request);
    evaluations = r.evaluations;
    benchmark::DoNotOptimize(r.found);
  }
  state.counters["evaluations"] = evaluations;
}

void BM_TargetEthanolWaterXDByR(benchmark::State& state) {
  search(state, bench::ethanol_defaults(), {TargetKey::xD, 0.80, SweepSetting::R});
}
void BM_TargetEthanolWaterXBByRP(benchmark::State& state) {
  search(state, bench::ethanol_defaults(), {TargetKey::xB, 0.02, SweepSetting::reboiler_power_kW});
}
void BM_TargetMethanolIsopropanolXDByNa(benchmark::State& state) {
  search(state, bench::methanol_defaults(), {TargetKey::xD, 0.90, SweepSetting::stages});
}

BENCHMARK(BM_TargetEthanolWaterXDByR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TargetEthanolWaterXBByRP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TargetMethanolIsopropanolXDByNa)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
