// The Explore view's texts of a run.
#include "column/explore_text.hpp"

#include <cmath>
#include <cstdlib>

#include "column/number_text.hpp"

namespace velmora {

std::string results_line(const RunReport& run, const ColumnLimits& limits) {
  return "xD = " + fixed_text(run.state.xD, 4) + "   xB = " + fixed_text(run.xB, 4) +
         "   D = " + fixed_text(run.state.D, 4) + " mol/s   B = " + fixed_text(run.state.B, 4) +
         " mol/s   Qc = " + fixed_text(run.Qc, 2) + " kW   Qr = " + fixed_text(run.Qr, 2) +
         " kW   R/R_min = " +
         (std::isfinite(limits.R_over_R_min) ? fixed_text(limits.R_over_R_min, 2)
                                             : std::string("\u2013"));
}

std::string pinned_label(const SimulationSettings& s) {
  // R as its slider shows it: two decimals, or every digit of a value taken over with more.
  std::string r = fixed_text(s.R, 2);
  if (std::strtod(r.c_str(), nullptr) != s.R) r = number_text(Number::real(s.R));
  return "pinned: R = " + r + ", N = " + std::to_string(s.stages);
}

}  // namespace velmora
