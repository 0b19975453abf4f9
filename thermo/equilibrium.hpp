// Vapour-liquid equilibrium of a binary system: modified Raoult's law with Wilson activity
// coefficients and Antoine vapour pressures. Temperatures in degC, pressures in mmHg.
#pragma once

#include <array>

#include "thermo/systems.hpp"

namespace velmora {

// Bubble-condition residual P - Pcal (mmHg) at temperature T[0].
double bubble_pressure_residual(const BinarySystem& sys, const std::array<double, 1>& T, double x,
                                double P_mmHg);

// Bubble temperature of a liquid of composition x, solved from T_start_C.
double bubble_point_temperature(const BinarySystem& sys, double x, double P_mmHg, double T_start_C);
// The same from the system's start for stage compositions.
double bubble_point_temperature(const BinarySystem& sys, double x, double P_mmHg);

// Equilibrium vapour composition over a liquid x (bubble temperature solved from the system's
// starts.equilibrium_T_C).
double equilibrium_vapour(const BinarySystem& sys, double x, double P_mmHg);

// Vapour composition at a given temperature, nothing solved.
double equilibrium_vapour_at_T(const BinarySystem& sys, double x, double T, double P_mmHg);

// Dew-side residuals at m = (T, x) for the vapour y.
std::array<double, 2> dew_point_residuals(const BinarySystem& sys, const std::array<double, 2>& m,
                                          double y, double P_mmHg);

// Start values (T, x) of the dew-side solve for the vapour y.
std::array<double, 2> dew_start(const BinarySystem& sys, double y);

// (T, x) in equilibrium with the vapour y.
std::array<double, 2> dew_point(const BinarySystem& sys, double y, double P_mmHg);

// Slope dy/dx of the equilibrium curve by a central difference with h = 1e-4.
double equilibrium_slope(const BinarySystem& sys, double x, double P_mmHg);
double equilibrium_slope_at_T(const BinarySystem& sys, double x, double T, double P_mmHg);

}  // namespace velmora
