// The sliders' table, read from the system records (ranges, defaults) and the sweep table
// (keys and where each value lives), with the window's captions and steps.
#include "web/core/settings_table.hpp"

#include <string>

#include "column/number_text.hpp"
#include "column/settings.hpp"
#include "column/sweep.hpp"

namespace velmora::web {

namespace {

// The Explore window's sliders: caption, unit after the range, step.
struct SliderText {
  SweepSetting setting;
  const char* caption;  // "{mvc}" stands for the system's component 1
  const char* unit;
  double step;
};

constexpr SliderText kSliders[] = {
    {SweepSetting::F_Lh, "Feed Rate", " L/h", 1},
    {SweepSetting::zF, "Feed {mvc} mole fraction", "", 0.01},
    {SweepSetting::TF_C, "Feed Temperature", "\u00b0C", 1},
    {SweepSetting::reboiler_power_kW, "Reboiler Power", " kW", 0.1},
    {SweepSetting::R, "Reflux Ratio", "", 0.01},
    {SweepSetting::reboiler_efficiency_pct, "Reboiler Efficiency", "%", 1},
    {SweepSetting::stages, "Number of Stages", "", 1},
};

std::string with_symbol(std::string caption, std::string_view mvc) {
  const auto at = caption.find("{mvc}");
  if (at != std::string::npos) caption.replace(at, 5, mvc);
  return caption;
}

}  // namespace

nlohmann::json settings_table_json() {
  nlohmann::json out = nlohmann::json::object();
  for (const BinarySystem* sys : all_systems()) {
    nlohmann::json modes = nlohmann::json::object();
    for (std::string_view mode : {kLabMode, kDesignMode}) {
      const InputRanges ranges = *input_ranges(mode, sys->name);
      const SimulationSettings defaults = default_settings(*sys, mode);
      nlohmann::json rows = nlohmann::json::array();
      for (const SliderText& t : kSliders) {
        const SweepSettingInfo& info = sweep_setting_info(t.setting);
        const Range r = ranges.*(info.range);
        const std::string name = with_symbol(t.caption, sys->mvc_symbol);
        rows.push_back({{"key", std::string(info.key)},
                        {"caption", name + " (" + number_text(r.minimum) + "-" +
                                        number_text(r.maximum) + t.unit + ")"},
                        {"min", r.minimum.value},
                        {"max", r.maximum.value},
                        {"min_text", number_text(r.minimum)},
                        {"max_text", number_text(r.maximum)},
                        {"step", t.step},
                        {"decimals", t.step >= 1     ? 0
                                     : t.step >= 0.1 ? 1
                                                     : 2},
                        {"default", info.get(defaults)}});
      }
      modes[std::string(mode)] = std::move(rows);
    }
    out[std::string(sys->name)] = std::move(modes);
  }
  return out;
}

}  // namespace velmora::web
