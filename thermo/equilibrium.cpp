// Bubble and dew solves and the equilibrium-curve slope.
#include "thermo/equilibrium.hpp"

#include <cmath>
#include <cstring>

#include "thermo/numerics.hpp"
#include "thermo/properties.hpp"

namespace velmora {

namespace {
constexpr double kSlopeStep = 0.0001;

// Equal as stored: tells -0.0 from 0.0, and a NaN matches the same NaN.
bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

double bubble_pressure_residual(const BinarySystem& sys, const std::array<double, 1>& T, double x,
                                double P_mmHg) {
  const PureComponentProperties props(sys, T[0]);
  const auto [P1sat, P2sat] = props.vapour_pressure_mmHg();
  const auto [gamma1, gamma2] = props.activity_coefficients(x);
  const double Pcal = P1sat * x * gamma1 + P2sat * (1 - x) * gamma2;
  return P_mmHg - Pcal;
}

double bubble_point_temperature(const BinarySystem& sys, double x, double P_mmHg,
                                double T_start_C) {
  if (sys.wilson_temperature) {  // the activity coefficients move with T
    auto residual = [&](const std::array<double, 1>& T, std::array<double, 1>& f) {
      f[0] = bubble_pressure_residual(sys, T, x, P_mmHg);
    };
    return solve<1>(residual, {T_start_C}).x[0];
  }
  // The activity coefficients depend on x alone, which the solve holds fixed.
  const auto gamma = PureComponentProperties(sys, T_start_C).activity_coefficients(x);
  // Named copies: a lambda may not capture structured bindings under older compilers (emcc's).
  const double gamma1 = gamma.first, gamma2 = gamma.second;
  auto residual = [&](const std::array<double, 1>& T, std::array<double, 1>& f) {
    const auto [P1sat, P2sat] = PureComponentProperties(sys, T[0]).vapour_pressure_mmHg();
    const double Pcal = P1sat * x * gamma1 + P2sat * (1 - x) * gamma2;
    f[0] = P_mmHg - Pcal;  // as bubble_pressure_residual
  };
  return solve<1>(residual, {T_start_C}).x[0];
}

double bubble_point_temperature(const BinarySystem& sys, double x, double P_mmHg) {
  return bubble_point_temperature(sys, x, P_mmHg, sys.starts.bubble_T_C);
}

double equilibrium_vapour_at_T(const BinarySystem& sys, double x, double T, double P_mmHg) {
  const PureComponentProperties props(sys, T);
  const double P1sat = props.vapour_pressure_mmHg().first;
  const double gamma1 = props.activity_coefficients(x).first;
  return x * gamma1 * P1sat / P_mmHg;
}

double equilibrium_vapour(const BinarySystem& sys, double x, double P_mmHg) {
  const double Tb = bubble_point_temperature(sys, x, P_mmHg, sys.starts.equilibrium_T_C);
  return equilibrium_vapour_at_T(sys, x, Tb, P_mmHg);
}

std::array<double, 2> dew_point_residuals(const BinarySystem& sys, const std::array<double, 2>& m,
                                          double y, double P_mmHg) {
  const double T = m[0];
  const double x = m[1];
  const PureComponentProperties props(sys, T);
  const auto [P1sat, P2sat] = props.vapour_pressure_mmHg();
  const auto [gamma1, gamma2] = props.activity_coefficients(x);
  return {P_mmHg * y - P1sat * x * gamma1, P_mmHg - P1sat * x * gamma1 - P2sat * (1 - x) * gamma2};
}

std::array<double, 2> dew_start(const BinarySystem& sys, double y) {
  const SolverStarts& st = sys.starts;
  if (const auto& c = st.dew_curve; !c.empty() && std::isfinite(y)) {
    // The first stretch of the curve whose vapour brackets y, interpolated; past the curve's
    // ends, the nearest end.
    for (std::size_t i = 1; i < c.size(); ++i) {
      const double y0 = c[i - 1].y, y1 = c[i].y;
      if ((y0 <= y && y <= y1) || (y1 <= y && y <= y0)) {
        const double t = y1 == y0 ? 0 : (y - y0) / (y1 - y0);
        return {c[i - 1].T_C + t * (c[i].T_C - c[i - 1].T_C),
                c[i - 1].x + t * (c[i].x - c[i - 1].x)};
      }
    }
    const auto& end = y <= c.front().y ? c.front() : c.back();
    return {end.T_C, end.x};
  }
  for (int i = 0; i < st.dew_band_count; ++i) {
    const auto& b = st.dew_bands[static_cast<std::size_t>(i)];
    const bool inside = y >= b.y_low && (i == 0 ? y <= b.y_high : y < b.y_high);
    if (inside) return {st.dew_T_C, std::isnan(b.x_start) ? y : b.x_start};
  }
  return {st.dew_T_C, st.dew_x_default};  // also for y outside 0..1 and NaN
}

std::array<double, 2> dew_point(const BinarySystem& sys, double y, double P_mmHg) {
  // The difference Jacobian moves T and x one at a time: the vapour pressures depend on T
  // alone and constant-Wilson activity coefficients on x alone, so each keeps its last value.
  double memo_T = 0, memo_x = 0;
  bool have_T = false, have_x = false;
  ComponentPair Psat{}, gamma{};
  auto residual = [&](const std::array<double, 2>& m, std::array<double, 2>& f) {
    const double T = m[0];
    const double x = m[1];
    if (!have_T || !same_bits(T, memo_T)) {
      Psat = PureComponentProperties(sys, T).vapour_pressure_mmHg();
      memo_T = T;
      have_T = true;
    }
    if (!have_x || !same_bits(x, memo_x) || sys.wilson_temperature) {
      gamma = PureComponentProperties(sys, T).activity_coefficients(x);
      memo_x = x;
      have_x = true;
    }
    const auto [P1sat, P2sat] = Psat;
    const auto [gamma1, gamma2] = gamma;
    f = {P_mmHg * y - P1sat * x * gamma1, P_mmHg - P1sat * x * gamma1 - P2sat * (1 - x) * gamma2};
  };
  return solve<2>(residual, dew_start(sys, y)).x;
}

double equilibrium_slope(const BinarySystem& sys, double x, double P_mmHg) {
  const double h = kSlopeStep;
  return (equilibrium_vapour(sys, x + h, P_mmHg) - equilibrium_vapour(sys, x - h, P_mmHg)) /
         (2 * h);
}

double equilibrium_slope_at_T(const BinarySystem& sys, double x, double T, double P_mmHg) {
  const double h = kSlopeStep;
  return (equilibrium_vapour_at_T(sys, x + h, T, P_mmHg) -
          equilibrium_vapour_at_T(sys, x - h, T, P_mmHg)) /
         (2 * h);
}

}  // namespace velmora
