// Target searches on the Lab defaults, beside the plain run they repeat: each search's forward
// runs are counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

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
  search(state, bench::ethanol_defaults(), {TargetKey::xD, 0.80, Setting::R});
}
void BM_TargetEthanolWaterXBByRP(benchmark::State& state) {
  search(state, bench::ethanol_defaults(), {TargetKey::xB, 0.02, Setting::reboiler_power_kW});
}
void BM_TargetMethanolIsopropanolXDByNa(benchmark::State& state) {
  search(state, bench::methanol_defaults(), {TargetKey::xD, 0.90, Setting::stages});
}

// 40 targets drawn at random (fixed seed) on each system's Lab defaults: every key, setting and
// wanted value from 0.01 to 0.95; the counters are the median number of runs for each varied
// setting and over all, and the largest.
void BM_TargetRandomLabSet(benchmark::State& state) {
  std::mt19937 rng(31);
  std::vector<std::pair<SimulationSettings, TargetRequest>> set;
  const Setting varies[] = {Setting::R, Setting::stages, Setting::reboiler_power_kW};
  for (int i = 0; i < 40; ++i) {
    const SimulationSettings s = i % 2 ? bench::methanol_defaults() : bench::ethanol_defaults();
    const TargetKey key = rng() % 2 ? TargetKey::xD : TargetKey::xB;
    const double value = std::uniform_real_distribution<double>(0.01, 0.95)(rng);
    set.push_back({s, {key, value, varies[rng() % 3]}});
  }
  std::map<Setting, std::vector<int>> evaluations;
  for (auto _ : state) {
    evaluations.clear();
    for (const auto& [s, request] : set)
      evaluations[request.vary].push_back(design_to_target(s, request).evaluations);
  }
  std::vector<int> all;
  for (auto& [vary, runs] : evaluations) {
    std::sort(runs.begin(), runs.end());
    state.counters["median_" + std::string(target_vary_name(vary))] = runs[runs.size() / 2];
    all.insert(all.end(), runs.begin(), runs.end());
  }
  std::sort(all.begin(), all.end());
  state.counters["median_evaluations"] = all[all.size() / 2];
  state.counters["max_evaluations"] = all.back();
}

BENCHMARK(BM_TargetEthanolWaterXDByR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TargetEthanolWaterXBByRP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TargetMethanolIsopropanolXDByNa)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TargetRandomLabSet)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace velmora
