// The inputs of one run, the table that describes each of the seven numeric settings (names,
// unit, step, precision, where its range and default are found), and the input ranges and
// defaults that the pages, the batch tool and the Python module apply.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "column/number_text.hpp"
#include "thermo/systems.hpp"

namespace velmora {

// The two modes a run is solved in, by the names the pages and files use.
struct ModeInfo {
  std::string_view name;        // "Lab Simulation": the dropdown text, the cases CSV's mode
  std::string_view short_name;  // "Lab": where a picture caption or a legend names the mode
  bool design;                  // the wide ranges of kDesignRanges instead of the system's own
};

inline constexpr std::array<ModeInfo, 2> kModeTable{{
    {"Lab Simulation", "Lab", false},
    {"Design Simulation", "Design", true},
}};

inline constexpr std::string_view kLabMode = kModeTable[0].name;
inline constexpr std::string_view kDesignMode = kModeTable[1].name;

// The mode of that name, or none.
constexpr const ModeInfo* find_mode(std::string_view name) {
  for (const ModeInfo& m : kModeTable)
    if (m.name == name) return &m;
  return nullptr;
}
// "Lab" for "Lab Simulation"; an unknown mode as it is.
constexpr std::string_view mode_short_name(std::string_view name) {
  const ModeInfo* m = find_mode(name);
  return m ? m->short_name : name;
}
// "Lab Simulation" or "Design Simulation", as a list in words: the batch tool's usage and the
// message of a case with another mode.
std::string mode_names_text(std::string_view separator = " or ");
// The modes' names in table order, as a dropdown lists them.
std::vector<std::string> mode_names();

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

// Where the pages group a setting: the feed's frame or the column's.
enum class SettingGroup { feed, column };

// A precision that writes every digit of the value (number_text), for a value the user typed
// and wants to see as typed.
inline constexpr int kAllDigits = -1;

// One row of the settings table. Every name, unit, step and precision of a setting that a page,
// the column picture, a file or the Python module shows is read from here; "{mvc}" in a text
// stands for the system's MVC symbol ("EtOH").
struct SettingInfo {
  Setting setting;
  std::string_view key;             // the cases CSV column, the JSON `settings` key, Python's name
  std::string_view short_name;      // in a line of several settings and a target's "vary": "RP"
  std::string_view caption;         // as the simulation page names it
  std::string_view picture_label;   // on the column picture before ": value"; "" if not there
  int picture_decimals;             // the picture's value rounded to these (or kAllDigits)
  std::string_view workbook_label;  // the row of the workbook block's "Column Settings"
  SettingGroup group;
  std::string_view unit;    // "L/h", "\u00b0C", "kW", "%", or "" for a pure number
  bool unit_joined;         // the unit follows a number without a space ("25\u00b0C", "55%")
  std::string_view column;  // a sweep CSV's column, with its unit ("reboiler_power_kW")
  std::string_view symbol;  // in the list of settings a sweep holds ("F", "Qreb")
  double step;              // what a slider or a key moves it by
  // Two precisions: a typed value is kept to entry_decimals (an entry, a sweep's values, a
  // target's answer put into the entry); a value the column works out for the setting (a
  // target's answer in words) is shown to result_decimals, one more, so that a value between
  // two entry steps shows as one.
  int entry_decimals;
  int result_decimals;
  bool whole;  // counted: the integer part of what is entered
  Range InputRanges::*range;
  Number SystemDefaults::*default_value;
  double SimulationSettings::*field;  // null for the number of stages, an int
};

inline constexpr std::array<SettingInfo, 7> kSettingTable{{
    {.setting = Setting::F_Lh,
     .key = "F_Lh",
     .short_name = "F",
     .caption = "Feed Rate",
     .picture_label = "",
     .picture_decimals = 1,
     .workbook_label = "F (L/h)",
     .group = SettingGroup::feed,
     .unit = "L/h",
     .unit_joined = false,
     .column = "F_Lh",
     .symbol = "F",
     .step = 1,
     .entry_decimals = 1,
     .result_decimals = 2,
     .whole = false,
     .range = &InputRanges::F_Lh,
     .default_value = &SystemDefaults::F_Lh,
     .field = &SimulationSettings::F_Lh},
    {.setting = Setting::zF,
     .key = "zF",
     .short_name = "zF",
     .caption = "Feed {mvc} mole fraction",
     .picture_label = "{mvc} Frac",
     .picture_decimals = 3,
     .workbook_label = "zF ({mvc})",
     .group = SettingGroup::feed,
     .unit = "",
     .unit_joined = false,
     .column = "zF",
     .symbol = "zF",
     .step = 0.01,
     .entry_decimals = 3,
     .result_decimals = 4,
     .whole = false,
     .range = &InputRanges::zF,
     .default_value = &SystemDefaults::zF,
     .field = &SimulationSettings::zF},
    {.setting = Setting::TF_C,
     .key = "TF",
     .short_name = "TF",
     .caption = "Feed Temperature",
     .picture_label = "",
     .picture_decimals = 1,
     .workbook_label = "TF (\u00b0C)",
     .group = SettingGroup::feed,
     .unit = "\u00b0C",
     .unit_joined = true,
     .column = "TF_C",
     .symbol = "TF",
     .step = 1,
     .entry_decimals = 1,
     .result_decimals = 2,
     .whole = false,
     .range = &InputRanges::TF_C,
     .default_value = &SystemDefaults::TF_C,
     .field = &SimulationSettings::TF_C},
    {.setting = Setting::R,
     .key = "R",
     .short_name = "R",
     .caption = "Reflux Ratio",
     .picture_label = "Reflux Ratio",
     .picture_decimals = kAllDigits,
     .workbook_label = "R",
     .group = SettingGroup::column,
     .unit = "",
     .unit_joined = false,
     .column = "R",
     .symbol = "R",
     .step = 0.01,
     .entry_decimals = 3,
     .result_decimals = 4,
     .whole = false,
     .range = &InputRanges::R,
     .default_value = &SystemDefaults::R,
     .field = &SimulationSettings::R},
    {.setting = Setting::stages,
     .key = "Na",
     .short_name = "Na",
     .caption = "Number of Stages",
     .picture_label = "Number of Stages",
     .picture_decimals = 0,
     .workbook_label = "NS",
     .group = SettingGroup::column,
     .unit = "",
     .unit_joined = false,
     .column = "stages",
     .symbol = "stages",
     .step = 1,
     .entry_decimals = 0,
     .result_decimals = 0,
     .whole = true,
     .range = &InputRanges::stages,
     .default_value = &SystemDefaults::stages,
     .field = nullptr},
    {.setting = Setting::reboiler_power_kW,
     .key = "RP",
     .short_name = "RP",
     .caption = "Reboiler Power",
     .picture_label = "Reboiler Power",
     .picture_decimals = 1,
     .workbook_label = "RP (kW)",
     .group = SettingGroup::column,
     .unit = "kW",
     .unit_joined = false,
     .column = "reboiler_power_kW",
     .symbol = "Qreb",
     .step = 0.1,
     .entry_decimals = 1,
     .result_decimals = 2,
     .whole = false,
     .range = &InputRanges::reboiler_power_kW,
     .default_value = &SystemDefaults::reboiler_power_kW,
     .field = &SimulationSettings::reboiler_power_kW},
    {.setting = Setting::reboiler_efficiency_pct,
     .key = "Qreb_eff_set",
     .short_name = "RP_eff",
     .caption = "Reboiler Efficiency",
     .picture_label = "Reboiler Efficiency",
     .picture_decimals = 1,
     .workbook_label = "RP_eff (%)",
     .group = SettingGroup::column,
     .unit = "%",
     .unit_joined = true,
     .column = "reboiler_efficiency_pct",
     .symbol = "efficiency",
     .step = 1,
     .entry_decimals = 1,
     .result_decimals = 2,
     .whole = false,
     .range = &InputRanges::reboiler_efficiency_pct,
     .default_value = &SystemDefaults::reboiler_efficiency_pct,
     .field = &SimulationSettings::reboiler_efficiency_pct},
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
    Setting::F_Lh,  Setting::zF,
    Setting::TF_C,  Setting::reboiler_power_kW,
    Setting::R,     Setting::reboiler_efficiency_pct,
    Setting::stages};

// The rows of the workbook block's "Column Settings", top to bottom.
inline constexpr std::array<Setting, kSettingTable.size()> kWorkbookOrder = {
    Setting::R,
    Setting::reboiler_power_kW,
    Setting::reboiler_efficiency_pct,
    Setting::F_Lh,
    Setting::zF,
    Setting::TF_C,
    Setting::stages};

constexpr const SettingInfo& setting_info(Setting s) {
  return kSettingTable[static_cast<std::size_t>(s)];
}
static_assert([] {
  for (std::size_t i = 0; i < kSettingTable.size(); ++i)
    if (static_cast<std::size_t>(kSettingTable[i].setting) != i) return false;
  return true;
}());
// The pages show the feed's frame above the column's: page order keeps each group together.
static_assert([] {
  for (std::size_t i = 1; i < kPageOrder.size(); ++i)
    if (setting_info(kPageOrder[i]).group == SettingGroup::feed &&
        setting_info(kPageOrder[i - 1]).group == SettingGroup::column)
      return false;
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
// A caption already written followed by the range: "Feed EtOH mole fraction (0.1-0.8)".
std::string setting_caption_with_range(Setting s, const std::string& caption, const Range& range);
// The caption without a system, the unit in parentheses: "Feed Rate (L/h)", "Reflux Ratio".
std::string setting_label(Setting s);
// A number's text followed by the setting's unit: "45 L/h", "25°C", "0.15".
std::string with_unit(Setting s, const std::string& number);
// The value as the pages show it: rounded to the setting's decimals, written with at least as
// many decimals as its step has ("1.50", "1.175", "45", "21.1"); a value with more digits than
// the precision shows them all.
std::string setting_text(Setting s, double value);
// The caption without "{mvc}" filled in or left out, as setting_caption does, for any text of
// the table: picture and workbook labels.
std::string with_mvc(std::string_view text, std::string_view mvc_symbol);
// "Reboiler Efficiency: 54.5%", "EtOH Frac: 0.155": the picture's label of the setting with the
// value rounded to the picture's precision, trailing zeros dropped down to the shown decimals.
std::string picture_text(Setting s, double value, std::string_view mvc_symbol);
// The workbook block's row label: "zF (EtOH)", "RP (kW)".
std::string workbook_label(Setting s, std::string_view mvc_symbol);
// Decimals of the setting's step, at most its entry's (0 for 1, 2 for 0.01): a value shown
// keeps at least these ("1.50").
int step_decimals(Setting s);
// The settings of a group in page order.
std::vector<Setting> settings_in(SettingGroup group);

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
