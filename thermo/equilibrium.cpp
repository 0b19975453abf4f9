// Bubble and dew solves and the equilibrium-curve slope.
#include "thermo/equilibrium.hpp"

#include <cmath>

#include "thermo/numerics.hpp"
#include "thermo/properties.hpp"

namespace velmora {

namespace {
constexpr double kSlopeStep = 0.0001;
}

double DeltaP(const BinarySystem& sys, const std::array<double, 1>& T, double x, double P) {
  const Phys_properties props(sys, T[0]);
  const auto [P1sat, P2sat] = props.VaporPressure();
  const auto [gamma1, gamma2] = props.Wilson(x);
  const double Pcal = P1sat * x * gamma1 + P2sat * (1 - x) * gamma2;
  return P - Pcal;
}

double BP(const BinarySystem& sys, double x, double P, double To) {
  auto residual = [&](const std::array<double, 1>& T, std::array<double, 1>& f) {
    f[0] = DeltaP(sys, T, x, P);
  };
  return solve<1>(residual, {To})[0];
}

double EquilibriumY(const BinarySystem& sys, double x, double T, double P) {
  const Phys_properties props(sys, T);
  const double P1sat = props.VaporPressure().first;
  const double gamma1 = props.Wilson(x).first;
  return x * gamma1 * P1sat / P;
}

double EquilibriumXY(const BinarySystem& sys, double x, double P) {
  const double Tb = BP(sys, x, P, 84);
  return EquilibriumY(sys, x, Tb, P);
}

std::array<double, 2> functionD(const BinarySystem& sys, const std::array<double, 2>& m, double y,
                                double P) {
  const double T = m[0];
  const double x = m[1];
  const Phys_properties props(sys, T);
  const auto [P1sat, P2sat] = props.VaporPressure();
  const auto [gamma1, gamma2] = props.Wilson(x);
  return {P * y - P1sat * x * gamma1, P - P1sat * x * gamma1 - P2sat * (1 - x) * gamma2};
}

std::array<double, 2> dew_start(const BinarySystem& sys, double y) {
  if (sys.name != kEthanolWater) return {72, 0.5};
  double xo = 0.01;  // also below 0.35, above 1 and NaN
  if (y >= 0.75 && y <= 1)
    xo = y;
  else if (y >= 0.6 && y < 0.75)
    xo = 0.55;
  else if (y >= 0.5 && y < 0.6)
    xo = 0.3;
  else if (y >= 0.35 && y < 0.5)
    xo = 0.1;
  return {78, xo};
}

std::array<double, 2> EquilibriumYX(const BinarySystem& sys, double y, double P) {
  auto residual = [&](const std::array<double, 2>& m, std::array<double, 2>& f) {
    f = functionD(sys, m, y, P);
  };
  return solve<2>(residual, dew_start(sys, y));
}

double EQslope(const BinarySystem& sys, double x, double P) {
  const double h = kSlopeStep;
  return (EquilibriumXY(sys, x + h, P) - EquilibriumXY(sys, x - h, P)) / (2 * h);
}

double EQslope_TP(const BinarySystem& sys, double x, double T, double P) {
  const double h = kSlopeStep;
  return (EquilibriumY(sys, x + h, T, P) - EquilibriumY(sys, x - h, T, P)) / (2 * h);
}

}  // namespace velmora
