// The settings table's texts and accessors, and the Lab and Design input ranges and the
// per-system default values, read from the system records.
#include "column/settings.hpp"

#include <cmath>
#include <cstdlib>

namespace velmora {

// A linear search over kSettingTable returns the first entry whose key matches exactly; an unknown
// key gives nullopt.
std::optional<Setting> setting_of_key(std::string_view key) {
  for (const SettingInfo& info : kSettingTable)
    if (info.key == key) return info.setting;
  return std::nullopt;
}

// Only the first "{mvc}" is replaced. With an empty symbol the placeholder is erased together with
// the character after it, so "{mvc} fraction" becomes "fraction".
std::string setting_caption(Setting s, std::string_view mvc_symbol) {
  std::string text(setting_info(s).caption);
  constexpr std::string_view kMvc = "{mvc}";
  if (const auto at = text.find(kMvc); at != std::string::npos) {
    if (mvc_symbol.empty())
      text.erase(at, kMvc.size() + 1);  // with the space after it
    else
      text.replace(at, kMvc.size(), mvc_symbol);
  }
  return text;
}

// Appends the range with the setting's unit, for example "(min-max unit)", built from both bounds
// through number_text.
std::string setting_caption(Setting s, std::string_view mvc_symbol, const Range& range) {
  return setting_caption(s, mvc_symbol) + " (" +
         with_unit(s, number_text(range.minimum) + "-" + number_text(range.maximum)) + ")";
}

std::string setting_label(Setting s) {
  const SettingInfo& info = setting_info(s);
  const std::string caption = setting_caption(s);
  return info.unit.empty() ? caption : caption + " (" + std::string(info.unit) + ")";
}

std::string with_unit(Setting s, const std::string& number) {
  const SettingInfo& info = setting_info(s);
  if (info.unit.empty()) return number;
  return number + (info.unit_joined ? "" : " ") + std::string(info.unit);
}

// Counts the step's decimals by multiplying by 10 until it reaches 1, capped at the setting's own
// decimals: a step of 0.05 goes 0.05, 0.5, 5 and gives 2; a step of 1 or more gives 0.
int step_decimals(Setting s) {
  int d = 0;
  for (double step = setting_info(s).step; d < setting_info(s).decimals && step < 1; step *= 10)
    ++d;
  return d;
}

std::string setting_text(Setting s, double value) {
  const SettingInfo& info = setting_info(s);
  std::string text = fixed_text(value, info.decimals);
  // If the fixed text does not read back as exactly the same value, number_text is used instead,
  // so the shown text never hides precision.
  if (std::strtod(text.c_str(), nullptr) != value) return number_text(value);
  // Trailing zeros go, down to the step's decimals.
  const int keep = step_decimals(s);
  if (const auto dot = text.find('.'); dot != std::string::npos) {
    std::size_t end = text.size();
    while (end > dot + 1 + static_cast<std::size_t>(keep) && text[end - 1] == '0') --end;
    // When every decimal was trimmed, the dot goes too: "3.000" with a step of 1 becomes "3",
    // while 2.1 with 3 decimals and a 0.05 step stays "2.10".
    if (end == dot + 1) --end;
    text.resize(end);
  }
  return text;
}

double setting_value(const SimulationSettings& settings, Setting s) {
  const SettingInfo& info = setting_info(s);
  // A null field pointer marks the stage count, the one int setting, which is returned as a
  // double.
  return info.field ? settings.*info.field : static_cast<double>(settings.stages);
}

void set_setting(SimulationSettings& settings, Setting s, double value) {
  const SettingInfo& info = setting_info(s);
  if (info.field)
    settings.*info.field = value;
  else
    settings.stages = static_cast<int>(std::trunc(value));
}

Range setting_range(const InputRanges& ranges, Setting s) {
  return ranges.*setting_info(s).range;
}

Number setting_default(const BinarySystem& sys, Setting s) {
  return sys.defaults.*setting_info(s).default_value;
}

std::optional<InputRanges> input_ranges(std::string_view mode, std::string_view system) {
  const BinarySystem* sys = find_system(system);
  if (!sys) return std::nullopt;
  // Only the Design and Lab modes have ranges; an unknown mode or system gives nullopt, and
  // closing_change then gives no advice at all.
  if (mode == kDesignMode) return sys->design_ranges;
  if (mode == kLabMode) return sys->lab_ranges;
  return std::nullopt;
}

std::optional<SystemDefaults> system_defaults(std::string_view system) {
  if (const BinarySystem* sys = find_system(system)) return sys->defaults;
  return std::nullopt;
}

SimulationSettings default_settings(const BinarySystem& sys, std::string_view mode) {
  SimulationSettings s;
  s.system = sys.name;
  s.mode = mode;
  // Every setting in kSettings takes the system's default value, written through set_setting, so
  // the stage count is truncated like any typed value.
  for (Setting setting : kSettings) set_setting(s, setting, setting_default(sys, setting).value);
  return s;
}

}  // namespace velmora
