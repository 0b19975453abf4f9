// The inputs of one run, the table that describes each of the seven numeric settings (names,
// unit, step, precision, where its range and default are found), and the input ranges and
// defaults that the pages, the batch tool and the Python module apply.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "column/number_text.hpp"
#include "thermo/systems.hpp"

namespace velmora {

inline constexpr std::string_view kLabMode = "Lab Simulation";
inline constexpr std::string_view kDesignMode = "Design Simulation";

// The values start as the first system's defaults (its record holds them), as the page starts.
struct SimulationSettings {
  std::string name;
  std::string system;  // "Ethanol-Water System" or "Methanol-Isopropanol System"
  std::string mode;    // "Lab Simulation" or "Design Simulation"
  double F_Lh = kEthanolWaterSystem.defaults.F_Lh.value;  // feed rate, L/h
  double zF = kEthanolWaterSystem.defaults.zF.value;      // feed MVC mole fraction
  double TF_C = kEthanolWaterSystem.defaults.TF_C.value;  // feed temperature, degC
  double R = kEthanolWaterSystem.defaults.R.value;        // reflux ratio
  // Number of stages (the integer part of the stage entry).
  int stages = static_cast<int>(kEthanolWaterSystem.defaults.stages.value);
  double reboiler_power_kW = kEthanolWaterSystem.defaults.reboiler_power_kW.value;  // kW
  double reboiler_efficiency_pct = kEthanolWaterSystem.defaults.reboiler_efficiency_pct.value;  // %
};

// The seven numeric settings of a run, in the order of the cases file's columns.
enum class Setting { F_Lh, zF, TF_C, R, stages, reboiler_power_kW, reboiler_efficiency_pct };

// One row of the settings table. Every name, unit, step and precision of a setting that a page,
// a file or the Python module shows is read from here.
struct SettingInfo {
  Setting setting;
  std::string_view key;      // the cases CSV column, the JSON `settings` key, Python's name
  std::string_view caption;  // as the simulation page names it; "{mvc}" stands for the MVC
  std::string_view unit;     // "L/h", "\u00b0C", "kW", "%", or "" for a pure number
  bool unit_joined;          // the unit follows a number without a space ("25\u00b0C", "55%")
  std::string_view column;   // a sweep CSV's column, with its unit ("reboiler_power_kW")
  std::string_view symbol;   // in the list of settings a sweep holds ("F", "Qreb")
  double step;               // what a slider or a key moves it by
  int decimals;              // values are rounded to this many decimals (a sweep's values)
  bool whole;                // counted: the integer part of what is entered
  Range InputRanges::*range;
  Number SystemDefaults::*default_value;
  double SimulationSettings::*field;  // null for the number of stages, an int
};

inline constexpr std::array<SettingInfo, 7> kSettingTable{{
    {Setting::F_Lh, "F_Lh", "Feed Rate", "L/h", false, "F_Lh", "F", 1, 1, false,
     &InputRanges::F_Lh, &SystemDefaults::F_Lh, &SimulationSettings::F_Lh},
    {Setting::zF, "zF", "Feed {mvc} mole fraction", "", false, "zF", "zF", 0.01, 3, false,
     &InputRanges::zF, &SystemDefaults::zF, &SimulationSettings::zF},
    {Setting::TF_C, "TF", "Feed Temperature", "\u00b0C", true, "TF_C", "TF", 1, 1, false,
     &InputRanges::TF_C, &SystemDefaults::TF_C, &SimulationSettings::TF_C},
    {Setting::R, "R", "Reflux Ratio", "", false, "R", "R", 0.01, 3, false, &InputRanges::R,
     &SystemDefaults::R, &SimulationSettings::R},
    {Setting::stages, "Na", "Number of Stages", "", false, "stages", "stages", 1, 0, true,
     &InputRanges::stages, &SystemDefaults::stages, nullptr},
    {Setting::reboiler_power_kW, "RP", "Reboiler Power", "kW", false, "reboiler_power_kW", "Qreb",
     0.1, 1, false, &InputRanges::reboiler_power_kW, &SystemDefaults::reboiler_power_kW,
     &SimulationSettings::reboiler_power_kW},
    {Setting::reboiler_efficiency_pct, "Qreb_eff_set", "Reboiler Efficiency", "%", true,
     "reboiler_efficiency_pct", "efficiency", 1, 1, false, &InputRanges::reboiler_efficiency_pct,
     &SystemDefaults::reboiler_efficiency_pct, &SimulationSettings::reboiler_efficiency_pct},
}};

// Every setting, in table order.
inline constexpr std::array<Setting, kSettingTable.size()> kSettings = [] {
  std::array<Setting, kSettingTable.size()> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = kSettingTable[i].setting;
  return s;
}();

// The order the pages show the settings in (feed, then column; also the Tab order): the
// simulation page's inputs, Explore's sliders and the browser page's.
inline constexpr std::array<Setting, kSettingTable.size()> kPageOrder = {
    Setting::F_Lh,   Setting::zF, Setting::TF_C, Setting::reboiler_power_kW, Setting::R,
    Setting::reboiler_efficiency_pct, Setting::stages};

constexpr const SettingInfo& setting_info(Setting s) {
  return kSettingTable[static_cast<std::size_t>(s)];
}
static_assert([] {
  for (std::size_t i = 0; i < kSettingTable.size(); ++i)
    if (static_cast<std::size_t>(kSettingTable[i].setting) != i) return false;
  return true;
}());

// The setting's key ("F_Lh", "TF", "Na"); the setting of a key, none for another text.
constexpr std::string_view setting_key(Setting s) {
  return setting_info(s).key;
}
std::optional<Setting> setting_of_key(std::string_view key);

// The page's caption with the system's MVC symbol ("Feed EtOH mole fraction"); without a
// symbol, the caption without it ("Feed mole fraction").
std::string setting_caption(Setting s, std::string_view mvc_symbol = {});
// The caption and its range in force: "Feed Rate (15-100 L/h)", "Feed Temperature (20-49°C)".
std::string setting_caption(Setting s, std::string_view mvc_symbol, const Range& range);
// The caption without a system, the unit in parentheses: "Feed Rate (L/h)", "Reflux Ratio".
std::string setting_label(Setting s);
// A number's text followed by the setting's unit: "45 L/h", "25°C", "0.15".
std::string with_unit(Setting s, const std::string& number);
// The value as the pages show it: rounded to the setting's decimals, written with at least as
// many decimals as its step has ("1.50", "1.175", "45", "21.1"); a value with more digits than
// the precision shows them all.
std::string setting_text(Setting s, double value);
// Decimals of the setting's step (0 for 1, 2 for 0.01).
int step_decimals(Setting s);

double setting_value(const SimulationSettings& settings, Setting s);
// Sets the value; the number of stages takes the integer part.
void set_setting(SimulationSettings& settings, Setting s, double value);
Range setting_range(const InputRanges& ranges, Setting s);
Number setting_default(const BinarySystem& sys, Setting s);

// Ranges of the Lab table for the system, or of the Design table; nullopt for an unknown
// mode or system.
std::optional<InputRanges> input_ranges(std::string_view mode, std::string_view system);

// Defaults written into the inputs when the user chooses a system.
std::optional<SystemDefaults> system_defaults(std::string_view system);

// The settings the page starts a system with, in either mode: every value the system's default.
SimulationSettings default_settings(const BinarySystem& sys, std::string_view mode);

}  // namespace velmora
