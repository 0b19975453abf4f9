// One run of each system's defaults and a 50-stage Design run: bottoms solve and derived results.
#include <benchmark/benchmark.h>

#include <sstream>

#include "column/run.hpp"

namespace velmora {
namespace {

SimulationSettings ethanol_defaults() {
  SimulationSettings s;
  s.system = "Ethanol-Water System";
  s.Sim_Mode = "Lab Simulation";
  return s;
}

SimulationSettings methanol_defaults() {
  SimulationSettings s;
  s.system = "Methanol-Isopropanol System";
  s.Sim_Mode = "Lab Simulation";
  s.zF = 0.44;
  s.R = 1.5;
  s.RP = 23;
  return s;
}

SimulationSettings design_50_stages() {
  SimulationSettings s;
  s.system = "Ethanol-Water System";
  s.Sim_Mode = "Design Simulation";
  s.F_Lh = 853;
  s.zF = 0.31;
  s.TF = 21;
  s.R = 3.14;
  s.Na = 50;
  s.RP = 458.7;
  return s;
}

void run(benchmark::State& state, const SimulationSettings& s) {
  for (auto _ : state) {
    std::ostringstream out;
    RunReport r = solve_run(s, out);
    benchmark::DoNotOptimize(r.xB);
  }
}

void BM_RunEthanolWaterDefaults(benchmark::State& state) { run(state, ethanol_defaults()); }
void BM_RunMethanolIsopropanolDefaults(benchmark::State& state) { run(state, methanol_defaults()); }
void BM_RunDesign50Stages(benchmark::State& state) { run(state, design_50_stages()); }

// The figure's 101-point equilibrium curve, built after the timed part of a run.
void BM_FigureDataDefaults(benchmark::State& state) {
  std::ostringstream out;
  const RunReport r = solve_run(ethanol_defaults(), out);
  for (auto _ : state) benchmark::DoNotOptimize(figure_data(r).eq_y.back());
}

BENCHMARK(BM_RunEthanolWaterDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunMethanolIsopropanolDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunDesign50Stages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FigureDataDefaults)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
