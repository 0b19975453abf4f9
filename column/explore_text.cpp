// The Explore view's texts of a run.
#include "column/explore_text.hpp"

#include <cmath>
#include <cstdlib>

#include "column/number_text.hpp"
#include "column/stage_model.hpp"

namespace velmora {

std::string ratio_text(double ratio, int decimals) {
  // Infinite where R_min is 0 (any reflux is above it); undefined where there is no R_min.
  if (std::isfinite(ratio)) return fixed_text(ratio, decimals);
  return ratio > 0 ? "\u221e" : "\u2013";
}

std::string results_line(const RunReport& run, const ColumnLimits& limits) {
  const auto fraction = [](double v) {
    std::string t = fixed_text(without_noise(v), 4);
    if (t.front() == '-' && t.find_first_not_of("-0.") == std::string::npos) t.erase(0, 1);
    return t;
  };
  return "xD = " + fraction(run.state.xD) + "   xB = " + fraction(run.xB) +
         "   D = " + fixed_text(run.state.D, 4) + " mol/s   B = " + fixed_text(run.state.B, 4) +
         " mol/s   Qc = " + fixed_text(run.Qc, 2) + " kW   Qr = " + fixed_text(run.Qr, 2) +
         " kW   R/R_min = " + ratio_text(limits.R_over_R_min, 2);
}

std::string pinned_label(const SimulationSettings& pinned, const SimulationSettings& current) {
  // Each setting as the column picture names it, with the pinned value, where it differs.
  struct Part {
    bool differs;
    std::string text;
  };
  const Part parts[] = {
      {pinned.mode != current.mode, pinned.mode == kLabMode      ? "Lab"
                                    : pinned.mode == kDesignMode ? "Design"
                                                                 : pinned.mode},
      {pinned.F_Lh != current.F_Lh, "F " + setting_text(Setting::F_Lh, pinned.F_Lh) + " L/h"},
      {pinned.zF != current.zF, "zF " + setting_text(Setting::zF, pinned.zF)},
      {pinned.TF_C != current.TF_C, "TF " + setting_text(Setting::TF_C, pinned.TF_C) + " \u00b0C"},
      {pinned.reboiler_power_kW != current.reboiler_power_kW,
       "RP " + setting_text(Setting::reboiler_power_kW, pinned.reboiler_power_kW) + " kW"},
      {pinned.R != current.R, "R " + setting_text(Setting::R, pinned.R)},
      {pinned.reboiler_efficiency_pct != current.reboiler_efficiency_pct,
       "RP_eff " + setting_text(Setting::reboiler_efficiency_pct, pinned.reboiler_efficiency_pct) +
           "%"},
      {pinned.stages != current.stages, "N " + std::to_string(pinned.stages)},
  };
  std::string text;
  for (const Part& p : parts)
    if (p.differs) text += (text.empty() ? "" : ", ") + p.text;
  return "pinned: " + (text.empty() ? std::string("same settings") : text);
}

}  // namespace velmora
