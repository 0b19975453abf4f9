// The texts the Explore view makes of a run: the results line, the line of a failed run and the
// legend entry of a pinned column, shared by the window and the browser page.
#pragma once

#include <string>

#include "column/column_limits.hpp"
#include "column/run.hpp"
#include "column/settings.hpp"

namespace velmora {

inline constexpr const char* kExploreFailedText =
    "Simulation Failed: no usable column at these settings";

// "xD = 0.8123   xB = 0.0412   D = 0.1234 mol/s   B = ... mol/s   Qc = ... kW   Qr = ... kW
// R/R_min = 1.52" of a usable run: compositions without solver noise and never a signed zero
// ("0.0000", as on the picture).
std::string results_line(const RunReport& run, const ColumnLimits& limits);

// R/R_min as every page shows it: the value, "∞" where R_min is 0, "–" where there is none.
std::string ratio_text(double ratio, int decimals);

// The legend entry of a pinned column: each setting in which it differs from the current one,
// as the column picture names it, with the pinned value ("pinned: R 2.87, N 7"), or "pinned:
// same settings".
std::string pinned_label(const SimulationSettings& pinned, const SimulationSettings& current);

}  // namespace velmora
