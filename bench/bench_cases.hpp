// Settings of the runs the benchmarks measure, and their solved results.
#pragma once

#include <sstream>

#include "column/run.hpp"

namespace velmora::bench {

inline SimulationSettings ethanol_defaults() {
  SimulationSettings s;
  s.system = "Ethanol-Water System";
  s.mode = "Lab Simulation";
  return s;
}

inline SimulationSettings methanol_defaults() {
  SimulationSettings s = ethanol_defaults();
  s.system = "Methanol-Isopropanol System";
  s.zF = 0.44;
  s.R = 1.5;
  s.reboiler_power_kW = 23;
  return s;
}

inline SimulationSettings design_50_stages() {
  SimulationSettings s = ethanol_defaults();
  s.mode = "Design Simulation";
  s.F_Lh = 853;
  s.zF = 0.31;
  s.TF_C = 21;
  s.R = 3.14;
  s.stages = 50;
  s.reboiler_power_kW = 458.7;
  return s;
}

// A 42-stage Design column whose first solve does not close (its first step lands where the
// residual is not a number): the search finds the root.
inline SimulationSettings design_search_42_stages() {
  SimulationSettings s = methanol_defaults();
  s.mode = "Design Simulation";
  s.F_Lh = 850;
  s.zF = 0.49;
  s.TF_C = 67;
  s.R = 2.22;
  s.stages = 42;
  s.reboiler_power_kW = 396.8;
  s.reboiler_efficiency_pct = 52;
  return s;
}

// A Lab column with no exact solution: the search ends on the jump and checks the advice.
inline SimulationSettings lab_jump() {
  SimulationSettings s = ethanol_defaults();
  s.F_Lh = 51;
  s.zF = 0.27;
  s.TF_C = 39;
  s.R = 1.52;
  s.stages = 7;
  s.reboiler_power_kW = 16.7;
  s.reboiler_efficiency_pct = 60;
  return s;
}

// A solved run; its diagnostic lines are dropped.
inline RunReport solved(const SimulationSettings& s) {
  std::ostringstream out;
  return solve_run(s, out);
}

}  // namespace velmora::bench
