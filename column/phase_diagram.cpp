// Bubble and dew curves and the azeotrope search on the Wilson/Antoine model.
#include "column/phase_diagram.hpp"

#include <cmath>

#include "thermo/equilibrium.hpp"
#include "thermo/numerics.hpp"

namespace velmora {

namespace {

// Roots of compositions are wanted to the last bits: the curves are drawn and the azeotrope is
// reported from them.
constexpr double kCompositionTol = 1e-15;

}  // namespace

double dew_temperature(const BinarySystem& sys, double y) {
  // The dew-side solve is quick and mostly right; where it lands on a liquid whose vapour is
  // not y (near the azeotrope the start values can mislead it) the liquid is found by
  // a root search on the equilibrium curve, which rises monotonically for both systems.
  const auto [T, x] = dew_point(sys, y, kColumnPressure_mmHg);
  if (std::isfinite(T) && x >= 0 && x <= 1 &&
      std::fabs(equilibrium_vapour(sys, x, kColumnPressure_mmHg) - y) < 1e-9 &&
      std::fabs(bubble_pressure_residual(sys, {T}, x, kColumnPressure_mmHg)) < 1e-6)
    return T;
  if (!(y >= 0 && y <= 1)) return NAN;
  const double xl =
      brent_root([&](double xs) { return equilibrium_vapour(sys, xs, kColumnPressure_mmHg) - y; },
                 0.0, 1.0, kCompositionTol, 0.0);
  return bubble_point_temperature(sys, xl, kColumnPressure_mmHg);
}

std::optional<Azeotrope> find_azeotrope(const BinarySystem& sys) {
  // y*(x) - x is zero at both ends; an azeotrope is a change of its sign inside.
  auto excess = [&](double x) { return equilibrium_vapour(sys, x, kColumnPressure_mmHg) - x; };
  constexpr int kScan = 200;
  double x_prev = 1.0 / kScan;
  double f_prev = excess(x_prev);
  for (int i = 2; i < kScan; ++i) {
    const double x = static_cast<double>(i) / kScan;
    const double f = excess(x);
    if ((f < 0) != (f_prev < 0)) {
      const double xa = brent_root(excess, x_prev, x, kCompositionTol, 0.0);
      return Azeotrope{xa, bubble_point_temperature(sys, xa, kColumnPressure_mmHg)};
    }
    x_prev = x;
    f_prev = f;
  }
  return std::nullopt;
}

PhaseDiagram phase_diagram(const BinarySystem& sys, int points) {
  if (points < 1) points = 1;
  PhaseDiagram d;
  const auto n = static_cast<std::size_t>(points) + 1;
  d.x.resize(n);
  d.T_bubble.resize(n);
  d.y.resize(n);
  d.T_dew.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / points;
    d.x[i] = x;
    d.T_bubble[i] = bubble_point_temperature(sys, x, kColumnPressure_mmHg);
    d.y[i] = equilibrium_vapour(sys, x, kColumnPressure_mmHg);
    d.T_dew[i] = dew_temperature(sys, x);
  }
  d.boiling_points = {bubble_point_temperature(sys, 1.0, kColumnPressure_mmHg),
                      bubble_point_temperature(sys, 0.0, kColumnPressure_mmHg)};
  d.azeotrope = find_azeotrope(sys);
  return d;
}

}  // namespace velmora
