// One record per binary system: components and their correlations, Wilson parameters, solver
// start values, input ranges and defaults, and labels; read from system files (system_file.cpp),
// the built-ins and the library from the data shipped with the program.
// Component 1 is always the more volatile component (MVC); compositions are its mole fraction.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "thermo/correlation.hpp"
#include "thermo/number.hpp"

namespace velmora {

inline constexpr double kColumnPressure_mmHg = 760.0;  // column pressure
inline constexpr double kKelvinOffset = 273.15;        // T_K = T_C + kKelvinOffset

// One pure component: its names and its property correlations (see correlation.hpp).
struct ComponentData {
  std::string name;        // "ethanol"
  std::string short_name;  // "EtOH": labels and table headers
  std::string cas;         // "64-17-5", empty where the file gives none
  double molar_mass = 0;   // g/mol
  std::array<std::optional<Correlation>, kPropertyCount> correlations;

  // A property every system file gives (the first kRequiredProperties); the others may be
  // absent, and then read as NaN.
  const Correlation& operator[](Property p) const { return *correlations[static_cast<int>(p)]; }
  bool has(Property p) const { return correlations[static_cast<int>(p)].has_value(); }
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
  // A pair without tuned starts: its equilibrium curve at x = 0, 0.01, ..., 1 (vapour y,
  // bubble T in degC), read backwards for the dew solve's start (used when non-empty).
  struct CurvePoint {
    double x, y, T_C;
  };
  std::vector<CurvePoint> dew_curve;
};

// An azeotrope as measured, for comparison with the model's.
struct MeasuredAzeotrope {
  double x;    // mole fraction of component 1
  double T_C;  // at 1 atm
};

// Where a system comes from: shipped with the program, or a user's file loaded at run time.
enum class SystemOrigin { built_in, library, user_file };

struct BinarySystem {
  std::string name;        // the chooser's text and the system value of the CSV and JSON
  std::string short_name;  // "EtOH-H2O": a CSV row's short system name
  std::string mvc_symbol;  // short label of component 1: "EtOH"
  // Lambda12, Lambda21 independent of T, unless wilson_temperature holds a12, b12, a21, b21 of
  // Lambda_ij = exp(a_ij + b_ij / T_K).
  std::array<double, 2> wilson_parameters{};
  std::optional<std::array<double, 4>> wilson_temperature;
  ComponentData more_volatile;  // component 1: the lower normal boiling point
  ComponentData less_volatile;  // component 2
  std::string data_source;      // where the coefficient sets come from
  SolverStarts starts;
  InputRanges lab_ranges;     // "Lab Simulation"
  InputRanges design_ranges;  // "Design Simulation"
  SystemDefaults defaults;
  // The azeotrope as measured at 1 atm, where the pair has one; the model's own lies a little
  // apart (see the README).
  std::optional<MeasuredAzeotrope> measured_azeotrope;
  SystemOrigin origin = SystemOrigin::built_in;
  std::string file;  // the user's file it was read from
  std::string text;  // and its text, which a pickled run carries to another process
  // How the settings were chosen where the file gives none (the rule of system_file.cpp).
  std::string settings_rule;
};

// The wide ranges of "Design Simulation" of the built-ins; a library pair's feed composition
// and temperature follow the settings rule (system_file.cpp).
inline constexpr InputRanges kDesignRanges{
    .stages = {Number::integer(5), Number::integer(50)},
    .R = {Number::real(0.5), Number::integer(5)},
    .reboiler_power_kW = {Number::integer(10), Number::integer(1000)},
    .zF = {Number::real(0.1), Number::real(0.8)},
    .F_Lh = {Number::integer(40), Number::integer(1000)},
    .TF_C = {Number::integer(10), Number::integer(70)},
    .reboiler_efficiency_pct = {Number::integer(50), Number::integer(60)},
};

inline constexpr std::string_view kEthanolWater = "Ethanol-Water System";
inline constexpr std::string_view kMethanolIsopropanol = "Methanol-Isopropanol System";

// A system file that cannot be read: the line (1-based; 0 for the file as a whole), the field
// and the reason, all in what(): "line 12, field vapour_pressure: unknown form eq999".
struct SystemFileError : std::runtime_error {
  SystemFileError(std::string file, int line, std::string field, std::string reason);
  std::string file;
  int line;
  std::string field;
  std::string reason;
};

// Every system: the built-ins first (ethanol-water, methanol-isopropanol), then the library's
// pairs, then those loaded from user files. The span stays valid until the next
// load_system_file; a system's address stays valid for the whole run.
std::span<const BinarySystem* const> all_systems();

// The system of a name in any accepted form: its full name or short name, or its two
// compounds by name, short name or CAS number joined by "/" or " + ", in either order and any
// case ("Acetone/Water", "water + acetone", "67-64-1/7732-18-5"). nullptr for none.
const BinarySystem* find_system(std::string_view name);

// Reads a user's system file, adds its system and returns it. A file that cannot be read
// throws SystemFileError naming line, field and reason, and nothing changes.
const BinarySystem& load_system_file(const std::filesystem::path& path);

// The same for a file's text (file names it in errors); a text whose system is already loaded
// from the same text returns that system.
const BinarySystem& load_system_text(std::string_view text, std::string_view file);

// The system of a file's text, checked as load_system_file does but not added; file names
// the source in errors.
BinarySystem read_system_text(std::string_view text, std::string_view file);

// The built-in systems, read at first use from the data shipped with the program.
const BinarySystem& builtin_system(std::string_view name);
inline const BinarySystem& kEthanolWaterSystem = builtin_system(kEthanolWater);
inline const BinarySystem& kMethanolIsopropanolSystem = builtin_system(kMethanolIsopropanol);

// The names as a user may type them: the built-ins' names and how to name a library pair.
std::string system_names_text();

// Every accepted name of a system, lower case (for the front ends' filters and tests).
std::vector<std::string> system_aliases(const BinarySystem& sys);

}  // namespace velmora
