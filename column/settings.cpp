// The settings table's texts and accessors, and the Lab and Design input ranges and the
// per-system default values, read from the system records.
#include "column/settings.hpp"

#include <cmath>
#include <cstdlib>

namespace velmora {

std::optional<Setting> setting_of_key(std::string_view key) {
  for (const SettingInfo& info : kSettingTable)
    if (info.key == key) return info.setting;
  return std::nullopt;
}

std::string mode_names_text(std::string_view separator) {
  std::string text;
  for (const ModeInfo& m : kModeTable) {
    if (!text.empty()) text += &m == &kModeTable.back() ? separator : ", ";
    text += '"' + std::string(m.name) + '"';
  }
  return text;
}

std::vector<std::string> mode_names() {
  std::vector<std::string> names;
  for (const ModeInfo& m : kModeTable) names.emplace_back(m.name);
  return names;
}

std::string with_mvc(std::string_view text_in, std::string_view mvc_symbol) {
  std::string text(text_in);
  constexpr std::string_view kMvc = "{mvc}";
  if (const auto at = text.find(kMvc); at != std::string::npos) {
    if (mvc_symbol.empty())
      text.erase(at, kMvc.size() + (at + kMvc.size() < text.size() ? 1 : 0));  // and a space
    else
      text.replace(at, kMvc.size(), mvc_symbol);
  }
  return text;
}

std::string setting_caption(Setting s, std::string_view mvc_symbol) {
  return with_mvc(setting_info(s).caption, mvc_symbol);
}

std::string workbook_label(Setting s, std::string_view mvc_symbol) {
  return with_mvc(setting_info(s).workbook_label, mvc_symbol);
}

std::vector<Setting> settings_in(SettingGroup group) {
  std::vector<Setting> out;
  for (Setting s : kPageOrder)
    if (setting_info(s).group == group) out.push_back(s);
  return out;
}

std::string setting_caption(Setting s, std::string_view mvc_symbol, const Range& range) {
  return setting_caption_with_range(s, setting_caption(s, mvc_symbol), range);
}

std::string setting_caption_with_range(Setting s, const std::string& caption, const Range& range) {
  return caption + " (" +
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

int step_decimals(Setting s) {
  int d = 0;
  for (double step = setting_info(s).step; d < setting_info(s).entry_decimals && step < 1;
       step *= 10)
    ++d;
  return d;
}

namespace {

// Trailing zeros go, down to `keep` decimals.
std::string without_trailing_zeros(std::string text, int keep) {
  if (const auto dot = text.find('.'); dot != std::string::npos) {
    std::size_t end = text.size();
    while (end > dot + 1 + static_cast<std::size_t>(keep) && text[end - 1] == '0') --end;
    if (end == dot + 1) --end;
    text.resize(end);
  }
  return text;
}

}  // namespace

std::string setting_text(Setting s, double value) {
  const SettingInfo& info = setting_info(s);
  std::string text = fixed_text(value, info.entry_decimals);
  if (std::strtod(text.c_str(), nullptr) != value) return number_text(value);
  return without_trailing_zeros(std::move(text), step_decimals(s));
}

std::string picture_text(Setting s, double value, std::string_view mvc_symbol) {
  const SettingInfo& info = setting_info(s);
  std::string number;
  if (info.whole)
    number = number_text(std::llround(value));
  else if (info.picture_decimals == kAllDigits)
    number = number_text(value);
  else
    number = without_trailing_zeros(fixed_text(value, info.picture_decimals), step_decimals(s));
  return with_mvc(info.picture_label, mvc_symbol) + ": " + with_unit(s, number);
}

double setting_value(const SimulationSettings& settings, Setting s) {
  const SettingInfo& info = setting_info(s);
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
  const ModeInfo* m = find_mode(mode);
  if (!m) return std::nullopt;
  return m->design ? sys->design_ranges : sys->lab_ranges;
}

std::optional<SystemDefaults> system_defaults(std::string_view system) {
  if (const BinarySystem* sys = find_system(system)) return sys->defaults;
  return std::nullopt;
}

SimulationSettings default_settings(const BinarySystem& sys, std::string_view mode) {
  SimulationSettings s;
  s.system = sys.name;
  s.mode = mode;
  for (Setting setting : kSettings) set_setting(s, setting, setting_default(sys, setting).value);
  return s;
}

}  // namespace velmora
