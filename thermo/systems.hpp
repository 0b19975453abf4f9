// Constant data of the two binary systems: component coefficient sets and Wilson parameters.
// Component 1 is always the more volatile component (MVC); compositions are its mole fraction.
#pragma once

#include <array>
#include <string_view>

namespace velmora {

inline constexpr double kColumnPressure_mmHg = 760.0;  // column pressure, mmHg

// Coefficient sets of one pure component; temperatures in the correlations are in K unless noted.
struct ComponentData {
  std::array<double, 4> liquid_density;        // liquid density: A, B, Tc, n
  double molar_mass;                           // molar mass, g/mol
  std::array<double, 5> liquid_heat_capacity;  // liquid heat capacity polynomial in T_K, J/(mol K)
  std::array<double, 7> vapour_heat_capacity;  // vapour heat capacity polynomial in T_K, J/(mol K)
  std::array<double, 3> heat_of_vaporization;  // heat of vaporization: A (kJ/mol), Tc, n
  std::array<double, 3> antoine;               // Antoine, base 10, T in degC, mmHg
  std::array<double, 4> liquid_viscosity;      // liquid viscosity, cP
  std::array<double, 4> vapour_viscosity;      // vapour viscosity polynomial, micropoise
  std::array<double, 3> surface_tension;       // surface tension: A, Tc, n
};

struct BinarySystem {
  std::string_view name;                    // the dropdown text that selects the system
  std::array<double, 2> wilson_parameters;  // G12, G21
  std::string_view mvc_symbol;              // "EtOH" or "MeOH"
  double xB_start;                          // start value of the bottoms-composition solve
  ComponentData more_volatile;              // MVC
  ComponentData less_volatile;              // LVC
};

extern const BinarySystem kEthanolWaterSystem;
extern const BinarySystem kMethanolIsopropanolSystem;

inline constexpr std::string_view kEthanolWater = "Ethanol-Water System";
inline constexpr std::string_view kMethanolIsopropanol = "Methanol-Isopropanol System";

// The system of the given name, or nullptr for an unknown name.
const BinarySystem* find_system(std::string_view name);

// Both systems in dropdown order.
std::array<const BinarySystem*, 2> all_systems();

}  // namespace velmora
