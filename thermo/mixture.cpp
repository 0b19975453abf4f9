// Mixing rules: ideal-solution density, mole-fraction-weighted viscosities, stream enthalpies.
#include "thermo/mixture.hpp"

#include "thermo/numerics.hpp"
#include "thermo/properties.hpp"

namespace velmora {

namespace {
// The reference state is liquid at 298.15 K, which is the lower limit of every enthalpy integral.
constexpr double kRefK = 298.15;

// Liquid heating from the reference state to T, J/mol, for both components.
ComponentPair liquid_heating(const BinarySystem& sys, double T) {
  // T arrives in degC and is shifted to K for the upper limit, giving J/mol per component. Below
  // 298.15 K the integrals come out negative.
  return {integrate_heat_capacity(sys.more_volatile[Property::liquid_heat_capacity], kRefK,
                                  T + kKelvinOffset),
          integrate_heat_capacity(sys.less_volatile[Property::liquid_heat_capacity], kRefK,
                                  T + kKelvinOffset)};
}
}  // namespace

// For example, x=0.5 with MW1=46 and MW2=18 gives 23/(23 + 9) = 0.71875.
double mass_fraction(const BinarySystem& sys, double x) {
  const double MW1 = sys.more_volatile.molar_mass, MW2 = sys.less_volatile.molar_mass;
  return x * MW1 / (x * MW1 + (1 - x) * MW2);
}

double mean_molar_mass(const BinarySystem& sys, double x) {
  return x * sys.more_volatile.molar_mass + (1 - x) * sys.less_volatile.molar_mass;
}

// Ideal solution: the specific volumes add by mass fraction, and the density is the inverse of
// that sum.
double liquid_mixture_density(const BinarySystem& sys, double x, double T) {
  const double w = mass_fraction(sys, x);
  const auto [rho1, rho2] = PureComponentProperties(sys, T).liquid_density_kg_m3();
  return 1 / (w / rho1 + (1 - w) / rho2);
}

// A linear mole-fraction average.
double liquid_mixture_viscosity(const BinarySystem& sys, double x, double T) {
  const auto [mu1, mu2] = PureComponentProperties(sys, T).liquid_viscosity_cP();
  return x * mu1 + (1 - x) * mu2;
}

double vapour_mixture_viscosity(const BinarySystem& sys, double y, double T) {
  const auto [mu1, mu2] = PureComponentProperties(sys, T).vapour_viscosity_cP();
  return y * mu1 + (1 - y) * mu2;
}

double mixture_heat_of_vaporization(const BinarySystem& sys, double x, double T) {
  const auto [lambda1, lambda2] = PureComponentProperties(sys, T).heat_of_vaporization_kJ_mol();
  return x * lambda1 + (1 - x) * lambda2;
}

// The integrals are J/mol, and dividing by 1000 gives kJ/mol. At 298.15 K (25 degC) the enthalpy
// is zero.
double liquid_enthalpy(const BinarySystem& sys, double x, double T) {
  const auto [H1, H2] = liquid_heating(sys, T);
  return x * H1 / 1000 + (1 - x) * H2 / 1000;
}

// Each component's term is its liquid heating plus its latent heat at T, so only the vapour
// enthalpy carries lambda.
double vapour_enthalpy(const BinarySystem& sys, double y, double T) {
  // Liquid heated from the reference state to T, then vaporised at T.
  const auto [H1, H2] = liquid_heating(sys, T);
  const auto [lambda1, lambda2] = PureComponentProperties(sys, T).heat_of_vaporization_kJ_mol();
  return y * (H1 / 1000 + lambda1) + (1 - y) * (H2 / 1000 + lambda2);
}

}  // namespace velmora
