// Application state that lives as long as the program: the run counter, the last-run
// settings that "Restore Settings" brings back, and the page's mode/system bookkeeping.
#pragma once

#include <string>

#include "column/settings.hpp"

namespace velmora {

struct AppState {
  int run_counter = 0;  // completed runs; a run's number is run_counter + 1
  bool has_last_run = false;
  // Settings of the last completed run, as read.
  int Na_old = 0;
  std::string system_old, Sim_Mode_old;
  double F_Lh_old = 0, zF_old = 0, TF_old = 0, RP_old = 0, Qreb_eff_set_old = 0, R_old = 0;

  std::string results_base_folder;  // results base folder, ends with a separator

  // The page's bookkeeping of the ranges applied last.
  std::string applied_mode, applied_system;
  bool change_system_switch = false;
  bool restore_settings_switch = false;

  // Closing of a completed run: its settings become the last-run settings and the
  // counter moves on.
  void record_completed_run(const SimulationSettings& s) {
    Na_old = s.stages;
    system_old = s.system;
    F_Lh_old = s.F_Lh;
    zF_old = s.zF;
    TF_old = s.TF_C;
    RP_old = s.reboiler_power_kW;
    Qreb_eff_set_old = s.reboiler_efficiency_pct;
    R_old = s.R;
    Sim_Mode_old = s.mode;
    has_last_run = true;
    ++run_counter;
  }
};

}  // namespace velmora
