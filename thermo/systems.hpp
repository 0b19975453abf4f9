// One record per binary system: component coefficient sets, Wilson parameters, solver start
// values, input ranges and defaults, and labels. Adding a system is adding one record here.
// Component 1 is always the more volatile component (MVC); compositions are its mole fraction.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "thermo/number.hpp"

namespace velmora {

inline constexpr double kColumnPressure_mmHg = 760.0;  // column pressure
inline constexpr double kKelvinOffset = 273.15;        // T_K = T_C + kKelvinOffset

// Coefficient sets of one pure component; temperatures in the correlations are in K unless noted.
struct ComponentData {
  std::string_view name;                       // "ethanol"
  std::array<double, 4> liquid_density;        // A, B, Tc (K), n: g/cm3 = A / B^((1 - T/Tc)^n)
  double molar_mass;                           // g/mol
  std::array<double, 5> liquid_heat_capacity;  // polynomial in T_K, J/(mol K)
  std::array<double, 7> vapour_heat_capacity;  // polynomial in T_K, J/(mol K)
  std::array<double, 3> heat_of_vaporization;  // A (kJ/mol), Tc (K), n: A (1 - T/Tc)^n
  std::array<double, 3> antoine;               // A, B, C: log10(P_mmHg) = A - B / (T_C + C)
  std::array<double, 4> liquid_viscosity;      // A, B, C, D: log10(cP) = A + B/T + C T + D T^2
  std::array<double, 4> vapour_viscosity;      // polynomial in T_K, micropoise
  std::array<double, 3> surface_tension;       // A (dyne/cm), Tc (K), n: A (1 - T/Tc)^n
};

// An inclusive range whose bounds keep their kind ("15" versus "0.1").
struct Range {
  Number minimum, maximum;
  constexpr bool contains(double v) const { return v >= minimum.value && v <= maximum.value; }
};

// The ranges the inputs are held to for one mode.
struct InputRanges {
  Range stages, R, reboiler_power_kW, zF, F_Lh, TF_C, reboiler_efficiency_pct;
};

// Values written into the inputs at start-up and when the user chooses the system.
struct SystemDefaults {
  Number R, reboiler_power_kW, zF;
  Number F_Lh, TF_C, stages, reboiler_efficiency_pct;  // L/h, degC, count, %
};

// Where the solves start. Each is tuned to the system's boiling range and decides which
// root a solve finds, so results depend on them exactly.
struct SolverStarts {
  double xB = 0;                     // bottoms composition of the column solve
  double bubble_T_C = 85;            // bubble point of a stage composition
  double equilibrium_T_C = 84;       // bubble point under the equilibrium vapour y*(x)
  double feed_and_bottoms_T_C = 75;  // bubble points of the feed and the bottoms
  double dew_T_C = 0;                // dew point of a vapour
  // Liquid start of the dew-point solve, by vapour band: the first band with
  // y_low <= y < y_high (y <= y_high for the first band) gives x_start, where NaN means
  // "start at x = y". Otherwise dew_x_default (also for y outside 0..1 and NaN).
  struct DewBand {
    double y_low, y_high, x_start;
  };
  std::array<DewBand, 4> dew_bands{};
  int dew_band_count = 0;
  double dew_x_default = 0.5;
};

// An azeotrope as measured, for comparison with the model's.
struct MeasuredAzeotrope {
  double x;    // mole fraction of component 1
  double T_C;  // at 1 atm
};

struct BinarySystem {
  std::string_view name;                    // the dropdown text that selects the system
  std::string_view mvc_symbol;              // short label of component 1: "EtOH"
  std::array<double, 2> wilson_parameters;  // Lambda12, Lambda21, independent of T
  ComponentData more_volatile;              // component 1
  ComponentData less_volatile;              // component 2
  std::string_view data_source;             // where the coefficient sets come from
  SolverStarts starts;
  InputRanges lab_ranges;  // "Lab Simulation"; "Design Simulation" uses kDesignRanges
  SystemDefaults defaults;
  // The azeotrope as measured at 1 atm, where the pair has one; the model's own lies a little
  // apart (see the README).
  std::optional<MeasuredAzeotrope> measured_azeotrope;
};

// The wide ranges of "Design Simulation", the same for every system.
inline constexpr InputRanges kDesignRanges{
    .stages = {Number::integer(5), Number::integer(50)},
    .R = {Number::real(0.5), Number::integer(5)},
    .reboiler_power_kW = {Number::integer(10), Number::integer(1000)},
    .zF = {Number::real(0.1), Number::real(0.8)},
    .F_Lh = {Number::integer(40), Number::integer(1000)},
    .TF_C = {Number::integer(10), Number::integer(70)},
    .reboiler_efficiency_pct = {Number::integer(50), Number::integer(60)},
};

extern const BinarySystem kEthanolWaterSystem;
extern const BinarySystem kMethanolIsopropanolSystem;

inline constexpr std::string_view kEthanolWater = "Ethanol-Water System";
inline constexpr std::string_view kMethanolIsopropanol = "Methanol-Isopropanol System";

// The system of the given name, or nullptr for an unknown name.
const BinarySystem* find_system(std::string_view name);

// Every system in dropdown order; the first is the one the page starts with.
std::span<const BinarySystem* const> all_systems();

// The names as a user may type them: "\"Ethanol-Water System\" or \"...\"".
std::string system_names_text();

}  // namespace velmora
