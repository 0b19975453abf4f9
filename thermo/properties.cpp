// Property correlations: Wilson, Antoine, densities, heat capacities, latent heats, viscosities.
#include "thermo/properties.hpp"

#include <cmath>

namespace velmora {

namespace {

constexpr double kGasR = 8.20573e-05;  // m3 atm / (mol K)

template <class F>
ComponentPair both(const PureComponentProperties& p, F f) {
  return {f(p.more_volatile), f(p.less_volatile)};
}

}  // namespace

ComponentPair PureComponentProperties::activity_coefficients(double x) const {
  const double G12 = system.wilson_parameters[0];
  const double G21 = system.wilson_parameters[1];
  const double x2 = 1 - x;
  const double S = G12 / (x + x2 * G12) - G21 / (x2 + x * G21);
  // Evaluated as exp(-ln a + b), not b / a: a negative a gives NaN, which is how the run's
  // usability test learns that a composition left the model's range.
  const double gamma1 = std::exp(-std::log(x + x2 * G12) + x2 * S);
  const double gamma2 = std::exp(-std::log(x2 + x * G21) - x * S);
  return {gamma1, gamma2};
}

ComponentPair PureComponentProperties::liquid_density_kg_m3() const {
  const double T_K = T + kKelvinOffset;
  return both(*this, [T_K](const ComponentData& c) {
    const auto& [A, B, Tc, n] = c.liquid_density;
    return A / std::pow(B, std::pow(1 - T_K / Tc, n)) * 1000;
  });
}

ComponentPair PureComponentProperties::vapour_density_kg_m3(double P_mmHg) const {
  const double T_K = T + kKelvinOffset;
  return both(*this, [&](const ComponentData& c) {
    return (P_mmHg / 760) / (kGasR * T_K) * c.molar_mass / 1000;
  });
}

ComponentPair PureComponentProperties::liquid_heat_capacity_J_molK() const {
  const double T_K = T + kKelvinOffset;
  return both(*this, [T_K](const ComponentData& c) {
    const auto& [A, B, C, D, E] = c.liquid_heat_capacity;
    return A + B * T_K + C * (T_K * T_K) + D * std::pow(T_K, 3) + E * std::pow(T_K, 4);
  });
}

ComponentPair PureComponentProperties::heat_of_vaporization_kJ_mol() const {
  const double T_K = T + kKelvinOffset;
  return both(*this, [T_K](const ComponentData& c) {
    const auto& [A, Tc, n] = c.heat_of_vaporization;
    return A * std::pow(1 - T_K / Tc, n);
  });
}

ComponentPair PureComponentProperties::vapour_pressure_mmHg() const {
  return both(*this, [this](const ComponentData& c) {
    const auto& [A, B, C] = c.antoine;
    return std::pow(10.0, A - B / (T + C));
  });
}

ComponentPair PureComponentProperties::liquid_viscosity_cP() const {
  const double T_K = T + kKelvinOffset;
  return both(*this, [T_K](const ComponentData& c) {
    const auto& [A, B, C, D] = c.liquid_viscosity;
    return std::pow(10.0, A + B / T_K + C * T_K + D * (T_K * T_K));
  });
}

ComponentPair PureComponentProperties::vapour_viscosity_cP() const {
  const double T_K = T + kKelvinOffset;
  return both(*this, [T_K](const ComponentData& c) {
    const auto& [A, B, C, D] = c.vapour_viscosity;
    return (A + B * T_K + C * (T_K * T_K) + D * std::pow(T_K, 3)) / 10000;
  });
}

ComponentPair PureComponentProperties::surface_tension_dyn_cm() const {
  const double T_K = T + kKelvinOffset;
  return both(*this, [T_K](const ComponentData& c) {
    const auto& [A, Tc, n] = c.surface_tension;
    return A * std::pow(1 - T_K / Tc, n);
  });
}

double normal_boiling_point(const ComponentData& c) {
  const auto& [A, B, C] = c.antoine;
  return B / (A - std::log10(760.0)) - C;
}

}  // namespace velmora
