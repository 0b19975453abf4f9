// Properties of mixed liquid and vapour streams of a binary system (T in degC).
#pragma once

#include "thermo/systems.hpp"

namespace velmora {

double mass_fraction(const BinarySystem& sys, double x);    // mass fraction of component 1
double mean_molar_mass(const BinarySystem& sys, double x);  // mean molar mass, g/mol
double liquid_mixture_density(const BinarySystem& sys, double x, double T);    // kg/m3
double liquid_mixture_viscosity(const BinarySystem& sys, double x, double T);  // cP
double vapour_mixture_viscosity(const BinarySystem& sys, double y, double T);  // cP
// Latent heat of a stream of mole fraction x of component 1 at T, kJ/mol.
double mixture_heat_of_vaporization(const BinarySystem& sys, double x, double T);
// Enthalpies against liquid at 298.15 K, kJ/mol.
double liquid_enthalpy(const BinarySystem& sys, double x, double T);
double vapour_enthalpy(const BinarySystem& sys, double y, double T);

}  // namespace velmora
