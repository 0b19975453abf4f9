// Properties of mixed liquid and vapour streams of a binary system (T in degC).
#pragma once

#include "thermo/systems.hpp"

namespace velmora {

double mol_to_mass(const BinarySystem& sys, double x);  // mass fraction of component 1
double calMW(const BinarySystem& sys, double x);        // mean molar mass, g/mol
double LiqStreamDensity(const BinarySystem& sys, double x, double T);                  // kg/m3
double VapStreamDensity(const BinarySystem& sys, double y, double T, double P = 760);  // kg/m3
double LiqStreamViscosity(const BinarySystem& sys, double x, double T);                // cP
double VapStreamViscosity(const BinarySystem& sys, double y, double T);                // cP
// Enthalpies against liquid at 298.15 K, kJ/mol.
double LiqStreamEnthalpy(const BinarySystem& sys, double x, double T);
double VapStreamEnthalpy(const BinarySystem& sys, double y, double T);

}  // namespace velmora
