// Wilson activity coefficients and the pure-component properties of both components at one T.
#include "thermo/properties.hpp"

#include <cmath>

namespace velmora {

namespace {

constexpr double kGasR = 8.20573e-05;  // m3 atm / (mol K)

// Applies f to the more volatile component and then to the less volatile one, so the pair follows
// ComponentPair's order.
template <class F>
ComponentPair both(const PureComponentProperties& p, F f) {
  return {f(p.more_volatile), f(p.less_volatile)};
}

}  // namespace

ComponentPair PureComponentProperties::activity_coefficients(double x) const {
  // Starts from the fixed Lambda12 and Lambda21; when temperature-dependent parameters are present
  // they replace both, each as exp(a + b / T) with T in K.
  double G12 = system.wilson_parameters[0];
  double G21 = system.wilson_parameters[1];
  if (const auto& t = system.wilson_temperature) {
    const double T_K = T + kKelvinOffset;
    G12 = std::exp((*t)[0] + (*t)[1] / T_K);
    G21 = std::exp((*t)[2] + (*t)[3] / T_K);
  }
  const double x2 = 1 - x;
  // A term shared by both coefficients. At x = 1, x2 = 0, so gamma1 = exp(-ln 1 + 0) = 1, the
  // pure-component limit.
  const double S = G12 / (x + x2 * G12) - G21 / (x2 + x * G21);
  // Evaluated as exp(-ln a + b), not b / a: a negative a gives NaN, which is how the run's
  // usability test learns that a composition left the model's range.
  const double gamma1 = std::exp(-std::log(x + x2 * G12) + x2 * S);
  const double gamma2 = std::exp(-std::log(x2 + x * G21) - x * S);
  return {gamma1, gamma2};
}

ComponentPair PureComponentProperties::property(Property p) const {
  return {evaluate(p, more_volatile, T), evaluate(p, less_volatile, T)};
}

// A component that has no correlation for p gives NaN here, without calling the correlation
// evaluator.
double PureComponentProperties::evaluate(Property p, const ComponentData& c, double T_C) {
  if (!c.has(p)) return NAN;
  return velmora::evaluate(p, c[p], T_C, c.molar_mass);
}

ComponentPair PureComponentProperties::liquid_density_kg_m3() const {
  return property(Property::liquid_density);
}

ComponentPair PureComponentProperties::vapour_density_kg_m3(double P_mmHg) const {
  const double T_K = T + kKelvinOffset;
  return both(*this, [&](const ComponentData& c) {
    // P_mmHg / 760 gives atm to match kGasR. Example: 760 mmHg at 373.15 K gives 1 / (8.20573e-05
    // * 373.15) = 32.7 mol/m3, and 18 g/mol / 1000 turns that into 0.588 kg/m3.
    return (P_mmHg / 760) / (kGasR * T_K) * c.molar_mass / 1000;
  });
}

ComponentPair PureComponentProperties::liquid_heat_capacity_J_molK() const {
  return property(Property::liquid_heat_capacity);
}

ComponentPair PureComponentProperties::heat_of_vaporization_kJ_mol() const {
  return property(Property::heat_of_vaporization);
}

ComponentPair PureComponentProperties::vapour_pressure_mmHg() const {
  return property(Property::vapour_pressure);
}

ComponentPair PureComponentProperties::liquid_viscosity_cP() const {
  return property(Property::liquid_viscosity);
}

ComponentPair PureComponentProperties::vapour_viscosity_cP() const {
  return property(Property::vapour_viscosity);
}

ComponentPair PureComponentProperties::surface_tension_dyn_cm() const {
  return property(Property::surface_tension);
}

double normal_boiling_point(const ComponentData& c) {
  return vapour_pressure_root(c[Property::vapour_pressure], 760.0);
}

}  // namespace velmora
