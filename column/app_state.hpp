// Application state that lives as long as the program: the run counter, the last-run
// settings that "Restore Settings" brings back, and where the results go.
#pragma once

#include <optional>
#include <string>

#include "column/settings.hpp"

namespace velmora {

struct AppState {
  int run_counter = 0;  // completed runs; a run's number is run_counter + 1
  // Settings of the last completed run, as read; what "Restore Settings" brings back.
  std::optional<SimulationSettings> last_run;

  std::string results_base_folder;  // where "Results/" goes; empty: beside the program

  // Closing of a completed run: its settings become the last-run settings and the
  // counter moves on.
  void record_completed_run(const SimulationSettings& s) {
    last_run = s;
    ++run_counter;
  }
};

}  // namespace velmora
