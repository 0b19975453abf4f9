// The settings and mode tables as JSON rows.
#include "column/settings_json.hpp"

#include <algorithm>
#include <string>

#include "column/target_design.hpp"

namespace velmora {

// Builds one setting's row from its table entry. The caption comes from setting_caption with no
// MVC symbol, so "{mvc}" is dropped from it, while the picture and workbook labels keep "{mvc}"
// for the caller to fill in.
nlohmann::json setting_row_json(Setting s) {
  const SettingInfo& info = setting_info(s);
  // target_vary is the setting's position in kTargetVaries. When the setting is absent, find
  // returns end and the row gets JSON null. A setting in third place there gives 2.
  const auto vary = std::find(kTargetVaries.begin(), kTargetVaries.end(), s);
  return {
      {"target_vary", vary == kTargetVaries.end() ? nlohmann::json(nullptr)
                                                  : nlohmann::json(vary - kTargetVaries.begin())},
      {"index", static_cast<int>(s)},
      {"key", std::string(info.key)},
      {"short_name", std::string(info.short_name)},
      {"caption", setting_caption(s)},
      {"unit", std::string(info.unit)},
      {"unit_joined", info.unit_joined},
      {"group", info.group == SettingGroup::feed ? "feed" : "column"},
      {"column", std::string(info.column)},
      {"step", info.step},
      {"decimals", info.entry_decimals},
      {"step_decimals", step_decimals(s)},
      {"result_decimals", info.result_decimals},
      {"whole", info.whole},
      {"workbook_label", std::string(info.workbook_label)},
      {"picture_label", std::string(info.picture_label)}};
}

nlohmann::json settings_table_rows_json() {
  nlohmann::json rows = nlohmann::json::array();
  // Rows follow kSettingTable order, so each row's "index" equals its position in the array, as
  // the static_assert in settings.hpp guarantees.
  for (const SettingInfo& info : kSettingTable) rows.push_back(setting_row_json(info.setting));
  return rows;
}

nlohmann::json mode_table_json() {
  nlohmann::json rows = nlohmann::json::array();
  // One object per mode in table order, so a list built from it shows Lab before Design.
  for (const ModeInfo& m : kModeTable)
    rows.push_back({{"name", std::string(m.name)},
                    {"short_name", std::string(m.short_name)},
                    {"design", m.design}});
  return rows;
}

}  // namespace velmora
