// Pure-component property correlations evaluated at one temperature (degC at the interface).
#pragma once

#include <utility>

#include "thermo/systems.hpp"

namespace velmora {

using ComponentPair = std::pair<double, double>;  // (component 1, component 2)

// A property object for one temperature; holds references only.
struct PureComponentProperties {
  const BinarySystem& system;
  const ComponentData& more_volatile;
  const ComponentData& less_volatile;
  double T;  // degC

  PureComponentProperties(const BinarySystem& sys, double T_C)
      : system(sys), more_volatile(sys.more_volatile), less_volatile(sys.less_volatile), T(T_C) {}

  // Activity coefficients; independent of T unless the Wilson parameters depend on it.
  ComponentPair activity_coefficients(double x) const;
  ComponentPair property(Property p) const;  // in the model's units (correlation.hpp)
  // One component's property at T_C, NaN where the file gives none.
  static double evaluate(Property p, const ComponentData& c, double T_C);
  ComponentPair liquid_density_kg_m3() const;                     // kg/m3
  ComponentPair vapour_density_kg_m3(double P_mmHg = 760) const;  // kg/m3, ideal gas
  ComponentPair liquid_heat_capacity_J_molK() const;              // J/(mol K)
  ComponentPair heat_of_vaporization_kJ_mol() const;              // kJ/mol
  ComponentPair vapour_pressure_mmHg() const;                     // mmHg
  ComponentPair liquid_viscosity_cP() const;                      // cP
  ComponentPair vapour_viscosity_cP() const;                      // cP
  ComponentPair surface_tension_dyn_cm() const;                   // dyne/cm
};

// Normal boiling point of a component at 760 mmHg from its vapour-pressure correlation, degC.
double normal_boiling_point(const ComponentData& c);

}  // namespace velmora
