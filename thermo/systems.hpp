// Constant data of the two binary systems: component coefficient sets and Wilson parameters.
// Component 1 is always the more volatile component (MVC); compositions are its mole fraction.
#pragma once

#include <array>
#include <string_view>

namespace velmora {

inline constexpr double P = 760.0;  // column pressure, mmHg

// Coefficient sets of one pure component; temperatures in the correlations are in K unless noted.
struct ComponentData {
  std::array<double, 4> rouL;    // liquid density: A, B, Tc, n
  double MW;                     // molar mass, g/mol
  std::array<double, 5> CpL;     // liquid heat capacity polynomial in T_K, J/(mol K)
  std::array<double, 7> CpV;     // vapour heat capacity polynomial in T_K, J/(mol K)
  std::array<double, 3> lamda;   // heat of vaporization: A (kJ/mol), Tc, n
  std::array<double, 3> Pvap;    // Antoine, base 10, T in degC, mmHg
  std::array<double, 4> visL;    // liquid viscosity, cP
  std::array<double, 4> visG;    // vapour viscosity polynomial, micropoise
  std::array<double, 3> SurTen;  // surface tension: A, Tc, n
};

struct BinarySystem {
  std::string_view name;         // the dropdown text that selects the system
  std::array<double, 2> Wilson;  // G12, G21
  std::string_view MVC;          // "EtOH" or "MeOH"
  double xBo;                    // start value of the bottoms-composition solve
  ComponentData Comp1_para;      // MVC
  ComponentData Comp2_para;      // LVC
};

extern const BinarySystem ethanol_water_para;
extern const BinarySystem methanol_isopropanol_para;

inline constexpr std::string_view kEthanolWater = "Ethanol-Water System";
inline constexpr std::string_view kMethanolIsopropanol = "Methanol-Isopropanol System";

// The system of the given name, or nullptr for an unknown name.
const BinarySystem* find_system(std::string_view name);

// Both systems in dropdown order.
std::array<const BinarySystem*, 2> all_systems();

}  // namespace velmora
