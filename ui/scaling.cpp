// The scaling table lookup of start-up.
#include "ui/scaling.hpp"

#include <algorithm>

namespace velmora {

double scaling_factor_for(std::span<const int> widths, std::ostream& out) {
  if (widths.empty()) {
    out << "No monitor found: using the scaling of a 1280 px wide screen\n";
    return kBaseScaling * kResolutionOptions[0].scaling_adjustment_factor;
  }
  const int max_width = *std::max_element(widths.begin(), widths.end());
  // From 1920 px up the base scaling applies unadjusted, which matches the 1920 row's factor of
  // 1.0.
  if (max_width >= 1920) return kBaseScaling;
  const ScalingRow* row = nullptr;
  // The table ascends by width, so the last row not above the widest monitor wins: 1500 px picks
  // the 1366 row, giving 1.35 × 0.8 = 1.08.
  for (const auto& r : kResolutionOptions)
    if (r.width <= max_width) row = &r;
  if (!row) {
    out << "Widest monitor is " << max_width
        << " px, narrower than 1280 px: using the scaling of a 1280 px wide screen\n";
    row = &kResolutionOptions[0];
  }
  return kBaseScaling * row->scaling_adjustment_factor;
}

}  // namespace velmora
