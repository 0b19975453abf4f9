// Toolkit scaling from the widest monitor: 1.35 pixels per point at 1920 px and wider, less on
// narrower screens by the adjustment table.
#pragma once

#include <ostream>
#include <span>

namespace velmora {

inline constexpr double kBaseScaling = 1.35;

// One row of kResolutionOptions: a monitor width and its scaling_adjustment_factor.
struct ScalingRow {
  int width;
  double scaling_adjustment_factor;
};
// Ascending by width.
inline constexpr ScalingRow kResolutionOptions[] = {
    {1280, 0.7}, {1366, 0.8}, {1600, 0.8333333333333334}, {1920, 1.0}};

// scaling_factor for these monitor widths: the largest table width not above the widest
// monitor picks the adjustment. Narrower than 1280 px, or no monitor at all, takes the
// 1280 row and writes a note saying so to out.
double scaling_factor_for(std::span<const int> widths, std::ostream& out);

}  // namespace velmora
