// The sliders' table of the browser page, read from the settings table and the system records.
#include "web/core/settings_table.hpp"

#include <string>

#include "column/number_text.hpp"
#include "column/settings.hpp"
#include "column/settings_json.hpp"

namespace velmora::web {

nlohmann::json system_table_json(const BinarySystem& system) {
  const BinarySystem* sys = &system;
  nlohmann::json modes = nlohmann::json::object();
  for (const ModeInfo& m : kModeTable) {
    const std::string_view mode = m.name;
    const InputRanges ranges = *input_ranges(mode, sys->name);
    const SimulationSettings defaults = default_settings(*sys, mode);
    nlohmann::json rows = nlohmann::json::array();
    for (Setting s : kPageOrder) {
      const Range r = setting_range(ranges, s);
      // The table's row for the system, with its range and default in this mode: "label"
      // is the caption with the system's MVC, "caption" adds the range.
      nlohmann::json row = setting_row_json(s);
      row["label"] = setting_caption(s, sys->mvc_symbol);
      row["caption"] = setting_caption(s, sys->mvc_symbol, r);
      row["workbook_label"] = workbook_label(s, sys->mvc_symbol);
      row["min"] = r.minimum.value;
      row["max"] = r.maximum.value;
      row["min_text"] = number_text(r.minimum);
      row["max_text"] = number_text(r.maximum);
      row["default"] = setting_value(defaults, s);
      rows.push_back(std::move(row));
    }
    modes[std::string(mode)] = std::move(rows);
  }
  return modes;
}

nlohmann::json settings_table_json() {
  nlohmann::json out = nlohmann::json::object();
  for (const BinarySystem* sys : all_systems())
    out[std::string(sys->name)] = system_table_json(*sys);
  return out;
}

}  // namespace velmora::web
