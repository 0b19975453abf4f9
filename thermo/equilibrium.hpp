// Vapour-liquid equilibrium of a binary system: modified Raoult's law with Wilson activity
// coefficients and Antoine vapour pressures. Temperatures in degC, pressures in mmHg.
#pragma once

#include <array>

#include "thermo/systems.hpp"

namespace velmora {

// Bubble-condition residual P - Pcal (mmHg) at temperature T[0].
double DeltaP(const BinarySystem& sys, const std::array<double, 1>& T, double x, double P);

// Bubble temperature of a liquid of composition x, solved from the start To.
double BP(const BinarySystem& sys, double x, double P, double To = 85);

// Equilibrium vapour composition over a liquid x (bubble temperature solved from 84 degC).
double EquilibriumXY(const BinarySystem& sys, double x, double P);

// Vapour composition at a given temperature, nothing solved.
double EquilibriumY(const BinarySystem& sys, double x, double T, double P);

// Dew-side residuals at m = (T, x) for the vapour y.
std::array<double, 2> functionD(const BinarySystem& sys, const std::array<double, 2>& m, double y,
                                double P);

// Start values (To, xo) of the dew-side solve for the vapour y.
std::array<double, 2> dew_start(const BinarySystem& sys, double y);

// (T, x) in equilibrium with the vapour y.
std::array<double, 2> EquilibriumYX(const BinarySystem& sys, double y, double P);

// Slope dy/dx of the equilibrium curve by a central difference with h = 1e-4.
double EQslope(const BinarySystem& sys, double x, double P);
double EQslope_TP(const BinarySystem& sys, double x, double T, double P);

}  // namespace velmora
