// The sliders' table of the browser page, read from the settings table and the system records.
#include "web/core/settings_table.hpp"

#include <string>

#include "column/number_text.hpp"
#include "column/settings.hpp"

namespace velmora::web {

nlohmann::json system_table_json(const BinarySystem& system) {
  const BinarySystem* sys = &system;
  nlohmann::json modes = nlohmann::json::object();
  {
    for (std::string_view mode : {kLabMode, kDesignMode}) {
      const InputRanges ranges = *input_ranges(mode, sys->name);
      const SimulationSettings defaults = default_settings(*sys, mode);
      nlohmann::json rows = nlohmann::json::array();
      for (Setting s : kPageOrder) {
        const Range r = setting_range(ranges, s);
        rows.push_back({{"key", std::string(setting_key(s))},
                        {"caption", setting_caption(s, sys->mvc_symbol, r)},
                        {"min", r.minimum.value},
                        {"max", r.maximum.value},
                        {"min_text", number_text(r.minimum)},
                        {"max_text", number_text(r.maximum)},
                        {"step", setting_info(s).step},
                        {"decimals", step_decimals(s)},
                        {"default", setting_value(defaults, s)}});
      }
      modes[std::string(mode)] = std::move(rows);
    }
  }
  return modes;
}

nlohmann::json settings_table_json() {
  nlohmann::json out = nlohmann::json::object();
  for (const BinarySystem* sys : all_systems()) out[std::string(sys->name)] = system_table_json(*sys);
  return out;
}

}  // namespace velmora::web
