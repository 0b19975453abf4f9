// Mixing rules: ideal-solution density, mole-fraction-weighted viscosities, stream enthalpies.
#include "thermo/mixture.hpp"

#include "thermo/numerics.hpp"
#include "thermo/properties.hpp"

namespace velmora {

namespace {
constexpr double kKelvin = 273.15;
constexpr double kRefK = 298.15;
constexpr double kGasR = 8.20573e-05;

// Liquid heating from the reference state to T, J/mol, for both components.
Pair liquid_heating(const BinarySystem& sys, double T) {
  return {integrate_poly4(sys.Comp1_para.CpL, kRefK, T + kKelvin),
          integrate_poly4(sys.Comp2_para.CpL, kRefK, T + kKelvin)};
}
}  // namespace

double mol_to_mass(const BinarySystem& sys, double x) {
  const double MW1 = sys.Comp1_para.MW, MW2 = sys.Comp2_para.MW;
  return x * MW1 / (x * MW1 + (1 - x) * MW2);
}

double calMW(const BinarySystem& sys, double x) {
  return x * sys.Comp1_para.MW + (1 - x) * sys.Comp2_para.MW;
}

double LiqStreamDensity(const BinarySystem& sys, double x, double T) {
  const double w = mol_to_mass(sys, x);
  const auto [rho1, rho2] = Phys_properties(sys, T).LiqDensity();
  return 1 / (w / rho1 + (1 - w) / rho2);
}

double VapStreamDensity(const BinarySystem& sys, double y, double T, double P) {
  return (P / 760) / (kGasR * (T + kKelvin)) * calMW(sys, y) / 1000;
}

double LiqStreamViscosity(const BinarySystem& sys, double x, double T) {
  const auto [mu1, mu2] = Phys_properties(sys, T).LiqViscosity();
  return x * mu1 + (1 - x) * mu2;
}

double VapStreamViscosity(const BinarySystem& sys, double y, double T) {
  const auto [mu1, mu2] = Phys_properties(sys, T).VapViscosity();
  return y * mu1 + (1 - y) * mu2;
}

double LiqStreamEnthalpy(const BinarySystem& sys, double x, double T) {
  const auto [H1, H2] = liquid_heating(sys, T);
  return x * H1 / 1000 + (1 - x) * H2 / 1000;
}

double VapStreamEnthalpy(const BinarySystem& sys, double y, double T) {
  // Liquid heated from the reference state to T, then vaporised at T.
  const auto [H1, H2] = liquid_heating(sys, T);
  const auto [lambda1, lambda2] = Phys_properties(sys, T).HeatVaporization();
  return y * (H1 / 1000 + lambda1) + (1 - y) * (H2 / 1000 + lambda2);
}

}  // namespace velmora
