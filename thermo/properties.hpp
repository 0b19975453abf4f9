// Pure-component property correlations evaluated at one temperature (degC at the interface).
#pragma once

#include <utility>

#include "thermo/systems.hpp"

namespace velmora {

using Pair = std::pair<double, double>;  // (component 1, component 2)

// A property object for one temperature; holds references only.
struct Phys_properties {
  const BinarySystem& Sys_para;
  const ComponentData& Comp1_para;
  const ComponentData& Comp2_para;
  double T;  // degC

  Phys_properties(const BinarySystem& sys, double T_C)
      : Sys_para(sys), Comp1_para(sys.Comp1_para), Comp2_para(sys.Comp2_para), T(T_C) {}

  Pair Wilson(double x) const;                 // activity coefficients, independent of T
  Pair LiqDensity() const;                     // kg/m3
  Pair VapDensity(double P_mmHg = 760) const;  // kg/m3, ideal gas
  Pair HeatCapacityL() const;                  // J/(mol K)
  Pair HeatCapacityV() const;                  // J/(mol K)
  Pair HeatVaporization() const;               // kJ/mol
  Pair VaporPressure() const;                  // mmHg (Antoine takes degC)
  Pair LiqViscosity() const;                   // cP
  Pair VapViscosity() const;                   // cP
  Pair SurfaceTension() const;                 // dyne/cm
};

// Normal boiling point of a component at 760 mmHg from its Antoine set, degC.
double normal_boiling_point(const ComponentData& c);

}  // namespace velmora
