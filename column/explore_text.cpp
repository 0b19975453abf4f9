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
  // The mode, then each setting in page order, by short name with the pinned value, where it
  // differs.
  std::string text;
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (pinned.mode != current.mode) add(std::string(mode_short_name(pinned.mode)));
  for (Setting s : kPageOrder) {
    const double value = setting_value(pinned, s);
    if (value == setting_value(current, s)) continue;
    add(std::string(setting_info(s).short_name) + " " + with_unit(s, setting_text(s, value)));
  }
  return "pinned: " + (text.empty() ? std::string("same settings") : text);
}

}  // namespace velmora
