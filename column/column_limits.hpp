// How close a run works to its limits: minimum reflux with its pinch, minimum stages at total
// reflux, and the ideal stages and overall efficiency at the run's reflux.
#pragma once

#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "column/run.hpp"
#include "thermo/systems.hpp"

namespace velmora {

// The equilibrium curve y*(x) of one system, sampled once on a uniform grid over 0..1 so that
// the closest approach of the operating lines is found without a solve per grid point.
class EquilibriumCurve {
 public:
  explicit EquilibriumCurve(const BinarySystem& sys, int intervals = 2000);

  const BinarySystem& system() const { return *sys_; }
  int intervals() const { return intervals_; }
  double grid_x(int i) const { return static_cast<double>(i) / intervals_; }
  double grid_y(int i) const { return y_[static_cast<std::size_t>(i)]; }
  // y* at any x, solved afresh.
  double y(double x) const;

 private:
  const BinarySystem* sys_;
  int intervals_;
  std::vector<double> y_;
};

// The curve of one of the system records (all_systems()), built for every record at first use
// and only read after: every page, the batch tool and the Python module share it, on any thread.
const EquilibriumCurve& equilibrium_curve(const BinarySystem& sys);

enum class PinchKind { none, feed, rectifying, stripping };

// "feed", "rectifying", "stripping"; empty for none.
std::string_view pinch_kind_name(PinchKind kind);

// The operating lines a run steps on: rectifying above xint's x, stripping at or below it.
double operating_line(double R, double xD, const std::array<double, 2>& xint, double xB, double x);

// The column's operating lines at reflux R, built as the run builds them.
struct OperatingLines {
  double xD = 0, xB = 0, zF = 0, q = 1;
  std::array<double, 2> xint_at(double R) const;
  double y_at(double R, double x) const { return operating_line(R, xD, xint_at(R), xB, x); }
};

// A run's operating lines, its product compositions taken without solver noise (a bottoms
// composition of -1e-12 is 0).
OperatingLines run_operating_lines(const RunReport& run);

struct MinimumReflux {
  double R_min = NAN;  // NaN where no reflux makes the lines fit under the curve
  double pinch_x = NAN;
  PinchKind kind = PinchKind::none;
};

// The smallest R >= 0 at which neither operating line lies above the equilibrium curve between
// xB and xD, and where the lines then touch it. An R_min of 0 touches nowhere.
MinimumReflux minimum_reflux(const EquilibriumCurve& curve, const OperatingLines& lines);

// Ideal stages at total reflux from xD down to x <= xB, the last partial step counting as one;
// none when the stepping stalls (xD at or past the azeotrope) or runs past kMaxIdealSteps.
std::optional<int> minimum_stages(const BinarySystem& sys, double xD, double xB);

struct ColumnLimits {
  MinimumReflux reflux;
  double R = 0;
  double R_over_R_min = NAN;  // NaN without R_min, infinity for R_min = 0
  std::optional<int> N_min;
  std::optional<int> ideal_stages;  // none where the ideal staircase stops above xB
  double overall_efficiency = NAN;  // ideal stages / number of stages
  bool below_minimum_reflux = false;
  // The distillate is no richer than the bottoms (xD <= xB), or no reflux fits the lines under
  // the curve: the column has no stages worth counting, and N_min, the ideal stages and the
  // overall efficiency are left out.
  bool degenerate = false;
};

// R / R_min: NaN without R_min, infinity for R_min = 0.
double reflux_over_minimum(double R, double R_min);

// The limits of a usable run.
ColumnLimits column_limits(const RunReport& run, const EquilibriumCurve& curve);

}  // namespace velmora
